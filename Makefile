# Two entry points for a fresh Debian 12 machine:
#   make run [PDF=file.pdf]   installs what is missing, builds and starts the program
#   make test                 installs what is missing, builds with sanitizers and runs the test suite
# and three on demand:
#   make bench                measures the program beside reference tools doing the same work
#   make fuzz [FUZZ_SECONDS=1200]   fuzzes the page engine with libFuzzer (clang)
#   make tsan                 runs the tests of work on several threads under ThreadSanitizer

JOBS ?= $(shell nproc)
RELEASE := build/release
TESTING := build/test

.PHONY: run test tsan bench fuzz setup build clean

setup:
	scripts/setup

build: setup
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	$(RELEASE)/zelkora-pdf-manager $(if $(PDF),"$(PDF)")

test: setup
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DZELKORA_SANITIZE=ON -DZELKORA_TESTS=ON
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer cannot be combined with AddressSanitizer: a build of its own. Only the tests
# labelled "threads" run: Qt and MuPDF are not instrumented (see DEVELOPERS.md, Threads).
TSAN := build/tsan
tsan: setup
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=Debug -DZELKORA_SANITIZE=thread -DZELKORA_TESTS=ON
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && ctest --output-on-failure -j $(JOBS) -L threads

bench:
	scripts/setup bench
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS) --target benchmarks
	@# The windows the benchmarks drive keep their settings apart from the user's.
	@set -e; for b in $(RELEASE)/bench/*_bench; do echo "== $$(basename $$b)"; \
	    XDG_CONFIG_HOME=$(CURDIR)/$(RELEASE)/bench_settings QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} $$b; done

FUZZ := build/fuzz
FUZZ_SECONDS ?= 1200
fuzz:
	scripts/setup fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target page_engine_fuzzer make_seeds
	$(FUZZ)/fuzz/make_seeds $(FUZZ)/seeds tests/data tests/data/fuzz
	# Object streams and a cross-reference stream, which only an outside writer makes.
	qpdf --object-streams=generate $(FUZZ)/seeds/mixed.pdf $(FUZZ)/seeds/object_streams.pdf
	mkdir -p $(FUZZ)/corpus $(FUZZ)/findings
	ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 $(FUZZ)/fuzz/page_engine_fuzzer \
	    -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
	    -dict=fuzz/pdf.dict -artifact_prefix=$(FUZZ)/findings/ -print_final_stats=1 $(FUZZ)/corpus $(FUZZ)/seeds

clean:
	rm -rf build
