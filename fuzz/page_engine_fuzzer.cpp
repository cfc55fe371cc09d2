// libFuzzer target: any bytes, opened as a PDF through the engine the way the page view uses it.
// Every failure must come out as engine::Error; anything else (a crash, another exception, a leak,
// a hang, an allocation over the cap) is a fault the fuzzer reports. Inputs that once found one
// are kept in tests/data/fuzz and replayed by the ordinary test suite.

#include "tests/support/engine_exercise.h"

#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QString("/dev/shm/zelkora_fuzz_%1.pdf").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    exercise_engine(path);
    return 0;
}
