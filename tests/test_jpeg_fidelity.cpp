// The JPEG quality of a picture made smaller, chosen by how visible its loss is.

#include "engine/detail/jpeg_fidelity.h"
#include "engine/detail/jpeg_writer.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstdint>
#include <vector>

namespace {

using engine::detail::QualityRange;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// A picture without grain: smooth shading crossed by sharp one-sample rules, where JPEG's blocks
// and ringing show.
std::vector<std::uint8_t> smooth_picture() {
    std::vector<std::uint8_t> samples(std::size_t(WIDTH) * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            std::uint8_t* p = samples.data() + (std::size_t(y) * WIDTH + std::size_t(x)) * 3;
            const bool rule = y % 24 == 0 || x % 40 == 0;
            for (int c = 0; c < 3; ++c)
                p[c] = rule ? 20 : std::uint8_t(40 + (x + y) * 180 / (WIDTH + HEIGHT) + c * 10);
        }
    return samples;
}

// A smooth gradient under grain, as a scan of grainy paper or a photograph in poor light.
std::vector<std::uint8_t> grainy_picture() {
    QRandomGenerator random(17);
    std::vector<std::uint8_t> samples(std::size_t(WIDTH) * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            for (int c = 0; c < 3; ++c) {
                const int value = 60 + x / 2 + c * 20 + int(random.bounded(17)) - 8;
                samples[(std::size_t(y) * WIDTH + std::size_t(x)) * 3 + std::size_t(c)] =
                    std::uint8_t(std::clamp(value, 0, 255));
            }
    return samples;
}

QByteArray at_quality(const std::vector<std::uint8_t>& samples, int quality) {
    return engine::detail::baseline_jpeg(samples.data(), WIDTH, HEIGHT, 3, WIDTH * 3, quality);
}

double loss_of(const std::vector<std::uint8_t>& samples, const QByteArray& jpeg) {
    std::vector<std::uint8_t> decoded(samples.size());
    if (!engine::detail::decoded_jpeg(jpeg, 3, decoded))
        return -1;
    return engine::detail::visible_loss(samples.data(), WIDTH * 3, decoded.data(), WIDTH, HEIGHT, 3);
}

} // namespace

class TestJpegFidelity : public QObject {
    Q_OBJECT

private slots:
    // The lowest quality whose loss is within the bound: the floor when any loss will do, the
    // ceiling when none will, and in between a JPEG whose loss, decoded, is within it.
    void qualityIsTheLowestWithinTheBound_data() {
        QTest::addColumn<double>("bound");
        QTest::addColumn<int>("quality"); // 0: between 60 and 80
        QTest::newRow("any loss") << 1e9 << 60;
        QTest::newRow("no loss") << 1e-9 << 80;
        QTest::newRow("between") << 0.0 << 0;
    }
    void qualityIsTheLowestWithinTheBound() {
        QFETCH(double, bound);
        QFETCH(int, quality);
        const std::vector<std::uint8_t> samples = grainy_picture();
        if (quality == 0) // halfway between the losses at the floor and at the ceiling
            bound =
                (loss_of(samples, at_quality(samples, 60)) + loss_of(samples, at_quality(samples, 80))) / 2;
        const QByteArray chosen =
            engine::detail::jpeg_of_fidelity(samples.data(), WIDTH, HEIGHT, 3, WIDTH * 3, {60, 80, bound});
        QVERIFY(chosen.startsWith("\xFF\xD8"));
        if (quality != 0) {
            QCOMPARE(chosen, at_quality(samples, quality));
            return;
        }
        QVERIFY(chosen.size() > at_quality(samples, 60).size());
        QVERIFY(chosen.size() < at_quality(samples, 80).size());
        const double loss = loss_of(samples, chosen);
        QVERIFY2(loss >= 0 && loss <= bound, qPrintable(QString("%1 over %2").arg(loss).arg(bound)));
    }

    // Grain hides loss that smooth shading shows: the same JPEG quality loses less visibly on it.
    void grainHidesTheLoss() {
        const std::vector<std::uint8_t> grainy = grainy_picture();
        const std::vector<std::uint8_t> smooth = smooth_picture();
        QVERIFY(loss_of(grainy, at_quality(grainy, 40)) < loss_of(smooth, at_quality(smooth, 40)));
    }

    // A range of one quality is written at it, unmeasured: "Alta qualità" stays at its number.
    void aSingleQualityIsKept() {
        const std::vector<std::uint8_t> samples = grainy_picture();
        QCOMPARE(engine::detail::jpeg_of_fidelity(samples.data(), WIDTH, HEIGHT, 3, WIDTH * 3, {90, 90, 0}),
                 at_quality(samples, 90));
    }

    // The loss is measured against the samples as they are laid out, rows apart by their stride.
    void lossReadsRowsByTheirStride() {
        const std::vector<std::uint8_t> packed = grainy_picture();
        const int stride = WIDTH * 3 + 13;
        std::vector<std::uint8_t> padded(std::size_t(stride) * HEIGHT, 0xEE);
        for (int y = 0; y < HEIGHT; ++y)
            std::copy_n(packed.data() + std::size_t(y) * WIDTH * 3, WIDTH * 3,
                        padded.data() + std::size_t(y) * stride);
        QCOMPARE(engine::detail::visible_loss(padded.data(), stride, packed.data(), WIDTH, HEIGHT, 3), 0.0);
        const QByteArray jpeg =
            engine::detail::jpeg_of_fidelity(padded.data(), WIDTH, HEIGHT, 3, stride, {60, 80, 0.9});
        QCOMPARE(loss_of(packed, jpeg) <= 0.9, true);
    }
};

QTEST_GUILESS_MAIN(TestJpegFidelity)
#include "test_jpeg_fidelity.moc"
