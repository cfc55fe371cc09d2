// Measures "Firma digitale" on a 20,000-page document beside `qpdf in out`, the floor of any
// whole-file rewrite: opening the document, one PAdES signature as an incremental update (one copy
// of the file's bytes, one pass of the digest, one RSA signature), the check of the written file
// and its rename, through the function the window calls. Also the check of the signed file's
// signature, as the signature bar runs it. The certificate is made for the run with the openssl
// command. Prints one `name: value` line per figure on standard output; problems go to standard
// error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "engine/signing.h"
#include "ops/digital_sign.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

constexpr int PAGES = 20000;
constexpr int RUNS = 3;

bool make_certificate(const QTemporaryDir& dir) {
    const QString key = dir.filePath("firma.key"), cert = dir.filePath("firma.pem");
    return bench::tool_ms("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                      cert, "-days", "30", "-subj", "/CN=Prova Benchmark"}) >= 0 &&
           bench::tool_ms("openssl", {"pkcs12", "-export", "-inkey", key, "-in", cert, "-out",
                                      dir.filePath("firma.p12"), "-passout", "pass:prova"}) >= 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath("long.pdf");
    write_pdf(source, bench::letter_with_landscape(PAGES));
    if (!make_certificate(dir)) {
        bench::note("pades_bench: openssl could not make the certificate");
        return 1;
    }
    try {
        const engine::SigningKey key =
            engine::SigningKey::from_p12(dir.filePath("firma.p12"), engine::Secret("prova"));
        std::printf("pages: %d\n", PAGES);
        std::printf("file_kib: %.1f\n", double(QFileInfo(source).size()) / 1024);
        const QString target = dir.filePath("signed.pdf");
        const double sign = bench::best_of(RUNS, [&] {
            return bench::time_ms([&] {
                engine::Document doc = engine::Document::open(source);
                ops::sign_pdf(doc, key, {}, target);
            });
        });
        bench::figure("pades_sign_20000_ms", sign);
        const QString qpdf = bench::reference_tool("qpdf", "qpdf");
        double floor = -1;
        if (!qpdf.isEmpty()) {
            floor = bench::best_of(RUNS, [&] {
                return bench::tool_ms(qpdf, {source, dir.filePath("copy.pdf")});
            });
            bench::figure("qpdf_rewrite_floor_ms", floor);
            if (floor > 0 && sign > 0)
                bench::figure("pades_sign_over_qpdf_rewrite", sign / floor);
        }
        std::vector<engine::SignatureCheck> checks;
        const double verify = bench::best_of(RUNS, [&] {
            return bench::time_ms([&] {
                engine::Document doc = engine::Document::open(target);
                checks = engine::check_signatures(doc);
            });
        });
        bench::figure("pades_verify_20000_ms", verify);
        if (checks.size() != 1 || checks[0].signer != "Prova Benchmark" || !checks[0].whole_document) {
            bench::note("pades_bench: the signed file does not hold its signature");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pades_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
