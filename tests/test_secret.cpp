// A password held as an engine::Secret leaves nothing behind: its buffer is zero when it is let go
// (destroyed, moved from, assigned over, cleared), the text it was taken from is blanked in the
// buffer every copy of that text shares, and it cannot become a QString or be printed by accident.

#include "engine/secret.h"

#include <QDebug>
#include <QtTest>

#include <ostream>
#include <type_traits>
#include <vector>

template <typename T>
concept debug_printable = requires(QDebug debug, const T& value) {
    debug << value;
};
template <typename T>
concept stream_printable = requires(std::ostream& out, const T& value) {
    out << value;
};
static_assert(debug_printable<QString> && stream_printable<const char*>); // the checks can succeed
static_assert(!debug_printable<engine::Secret>);
static_assert(!stream_printable<engine::Secret>);

static_assert(!std::is_convertible_v<engine::Secret, QString>);
static_assert(!std::is_convertible_v<engine::Secret, QStringView>);
static_assert(!std::is_convertible_v<engine::Secret, QByteArray>);
static_assert(!std::is_convertible_v<engine::Secret, const char*>);
static_assert(!std::is_convertible_v<QString, engine::Secret>);
static_assert(!std::is_convertible_v<const char*, engine::Secret>);
static_assert(!std::is_copy_constructible_v<engine::Secret>);
static_assert(!std::is_copy_assignable_v<engine::Secret>);
static_assert(std::is_nothrow_move_constructible_v<engine::Secret>);
static_assert(std::is_nothrow_move_assignable_v<engine::Secret>);

namespace {

// Each buffer a Secret let go of: where it was, and whether every byte of it was zero by then.
struct Released {
    const void* data;
    bool zero;
};
std::vector<Released> released;

void record(const char* data, std::size_t size) {
    bool zero = true;
    for (std::size_t i = 0; i < size; ++i)
        zero = zero && data[i] == 0;
    released.push_back({data, zero});
}

bool all_zero(const QString& text) {
    for (QChar c : text)
        if (c != QChar(u'\0'))
            return false;
    return true;
}

} // namespace

class SecretTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        released.clear();
        engine::testing::set_secret_released(record);
    }
    void cleanup() { engine::testing::set_secret_released(nullptr); }

    void holds_the_text_as_utf8() {
        const engine::Secret secret(QStringLiteral("perché"));
        QCOMPARE(QByteArray(secret.utf8()), QByteArray("perch\xc3\xa9"));
        QCOMPARE(secret.size(), size_t(7));
        QVERIFY(secret.same_as(engine::Secret("perch\xc3\xa9")));
        QVERIFY(!secret.same_as(engine::Secret("perche")));
        QVERIFY(!secret.same_as(engine::Secret("perch\xc3\xa9!")));
        const engine::Secret none;
        QVERIFY(none.empty());
        QCOMPARE(QByteArray(none.utf8()), QByteArray());
    }

    // Every way a Secret lets go of its text: the very buffer utf8() pointed at is zero first.
    void let_go_of_zeroed_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("destroyed") << 0;
        QTest::newRow("cleared") << 1;
        QTest::newRow("assigned over") << 2;
        QTest::newRow("assigned empty") << 3;
    }
    void let_go_of_zeroed() {
        QFETCH(int, way);
        const void* held = nullptr;
        {
            engine::Secret secret("segreto");
            held = secret.utf8();
            if (way == 1)
                secret.clear();
            if (way == 2)
                secret = engine::Secret("altro");
            if (way == 3)
                secret = engine::Secret();
            if (way != 0) {
                QCOMPARE(released.size(), size_t(1));
                QVERIFY(secret.empty() || QByteArray(secret.utf8()) == "altro");
            }
        }
        QVERIFY(!released.empty());
        QCOMPARE(released.front().data, held);
        for (const Released& r : released)
            QVERIFY(r.zero);
    }

    // Moving hands over the one buffer: nothing is copied, and the moved-from Secret is empty.
    void a_move_leaves_nothing_behind() {
        engine::Secret first("segreto");
        const void* held = first.utf8();
        engine::Secret second(std::move(first));
        QVERIFY(first.empty());
        QCOMPARE(static_cast<const void*>(second.utf8()), held);
        engine::Secret third;
        third = std::move(second);
        QVERIFY(second.empty());
        QCOMPARE(static_cast<const void*>(third.utf8()), held);
        QVERIFY(released.empty());
        // A copy is a buffer of its own, let go of on its own.
        {
            const engine::Secret copy = third.copy();
            QVERIFY(static_cast<const void*>(copy.utf8()) != held);
            QVERIFY(copy.same_as(third));
        }
        QCOMPARE(released.size(), size_t(1));
        QVERIFY(released.front().zero);
    }

    // The text a prompt gave is blanked where it lies, so a QString sharing its buffer (a copy
    // the dialog kept) reads as zeros too, and nothing is left for a later reader of that memory.
    void taking_blanks_the_shared_text() {
        QString typed = QString::fromUtf8("perché");
        const QString shared = typed;
        QCOMPARE(shared.constData(), typed.constData());
        const engine::Secret secret = engine::Secret::taking(typed);
        QVERIFY(typed.isEmpty());
        QCOMPARE(shared.size(), 6);
        QVERIFY(all_zero(shared));
        QCOMPARE(QByteArray(secret.utf8()), QByteArray("perch\xc3\xa9"));

        QByteArray read("segreto");
        const QByteArray kept = read;
        const engine::Secret from_bytes = engine::Secret::taking(read);
        QVERIFY(read.isEmpty());
        QCOMPARE(kept, QByteArray(7, '\0'));
        QCOMPARE(QByteArray(from_bytes.utf8()), QByteArray("segreto"));

        // A literal lives in read-only memory: it is let go of, not written to.
        QString literal = QStringLiteral("fisso");
        const engine::Secret fixed = engine::Secret::taking(literal);
        QVERIFY(literal.isEmpty());
        QCOMPARE(QByteArray(fixed.utf8()), QByteArray("fisso"));
    }

    void random_text_is_hex_and_new_each_time() {
        const engine::Secret one = engine::Secret::random_hex(16);
        const engine::Secret two = engine::Secret::random_hex(16);
        QCOMPARE(one.size(), size_t(32));
        QVERIFY(QByteArray(one.utf8()).toLower() == QByteArray(one.utf8()));
        QVERIFY(!QByteArray::fromHex(one.utf8()).isEmpty());
        QCOMPARE(QByteArray::fromHex(one.utf8()).toHex(), QByteArray(one.utf8()));
        QVERIFY(!one.same_as(two));
    }
};

QTEST_GUILESS_MAIN(SecretTest)
#include "test_secret.moc"
