# Two entry points for a fresh Debian 12 machine:
#   make run [PDF=file.pdf]   installs what is missing, builds and starts the program
#   make test                 installs what is missing, builds with sanitizers and runs the test suite
# and one on demand:
#   make bench                measures the program beside reference tools doing the same work

JOBS ?= $(shell nproc)
RELEASE := build/release
TESTING := build/test

.PHONY: run test bench setup build clean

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
	cd $(TESTING) && ctest --output-on-failure

bench:
	scripts/setup bench
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKORA_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS) --target benchmarks
	@set -e; for b in $(RELEASE)/bench/*_bench; do echo "== $$(basename $$b)"; $$b; done

clean:
	rm -rf build
