// Find codes: pinyin initials of names from the compiled-in table, what
// other characters contribute, and a missing or damaged table.
#include "common/testenv.h"
#include "db/showmsg.h"
#include "framework/pinyin.h"

#include <QStringDecoder>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::framework;

namespace {

TEST(PinyinFindCode, Names)
{
    const struct
    {
        const char *text;
        const char *code;
    } cases[] = {
        {"红富士苹果", "HFSPG"},
        {"掌柜", "ZG"},
        {"中华人民共和国", "ZHRMGHG"},
        {"可口可乐", "KKKL"},
        // One reading per character, its customary one: 行 is xíng, 重 zhòng.
        {"银行", "YX"},
        {"重庆", "ZQ"},
        {"的确良衬衫", "DQLCS"},
        // Traditional forms have readings too.
        {"銀行", "YX"},
        {"蘋果", "PG"},
        // Latin letters, digits, blanks and punctuation contribute nothing,
        // whether half- or full-width.
        {"A4纸", "Z"},
        {"iPhone 15 手机壳", "SJK"},
        {"（大号）垃圾袋，黑色", "DHLJDHS"},
        {"ＡＢＣ１２３矿泉水500ml", "KQS"},
        {"ABC-123", ""},
        {"", ""},
        // Rare characters outside the common block: Extension A and B.
        {"㐀", "Q"},
        {"\U00020000", "H"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(MakeFindCode(QString::fromUtf8(k.text)), QLatin1String(k.code)) << k.text;
}

TEST(PinyinFindCode, InitialOfOneCharacter)
{
    EXPECT_EQ(pinyinInitial(U'掌'), QLatin1Char('Z'));
    EXPECT_EQ(pinyinInitial(U'鑫'), QLatin1Char('X'));
    EXPECT_TRUE(pinyinInitial(U'A').isNull());
    EXPECT_TRUE(pinyinInitial(U'，').isNull());
    EXPECT_TRUE(pinyinInitial(0x10FFFF).isNull());
}

// Every character of GB2312 (both levels, rows 16 to 87) has an initial,
// and so does the common block up to U+9FA5 except the handful of Japanese
// and Cantonese characters that have no Mandarin reading at all.
TEST(PinyinFindCode, TableCoversGb2312AndCommonBlock)
{
    QStringDecoder gbk("GB18030");
    ASSERT_TRUE(gbk.isValid());
    int checked = 0;
    QStringList missing;
    for (int hi = 0xB0; hi <= 0xF7; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            if (hi == 0xD7 && lo > 0xF9)
                continue; // the unused end of level 1
            const char bytes[] = {char(hi), char(lo)};
            const QString ch = gbk.decode(QByteArrayView(bytes, 2));
            ASSERT_EQ(ch.size(), 1) << hi << " " << lo;
            ++checked;
            if (pinyinInitial(ch.at(0).unicode()).isNull())
                missing << ch;
        }
    }
    EXPECT_EQ(checked, 6763);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();

    int withoutReading = 0;
    for (char32_t cp = 0x4E00; cp <= 0x9FA5; ++cp)
        withoutReading += pinyinInitial(cp).isNull();
    EXPECT_LT(withoutReading, 20);
}

/// Points the table at a file for one test and records the messages shown
/// (text, kind, caption); restores both afterwards.
class PinyinTableFile : public testing::Test
{
protected:
    struct Shown
    {
        QString text;
        MsgKind kind;
        QString caption;
    };

    void SetUp() override
    {
        m_previousSink =
            setMsgSink([this](const QString &t, MsgKind k, const QString &c) { shown.push_back({t, k, c}); });
    }
    void TearDown() override
    {
        setPinyinTablePath(QString());
        setMsgSink(m_previousSink);
    }
    QString writeTable(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("initials.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    void useTable(const QByteArray &content) { setPinyinTablePath(writeTable(content)); }

    QTemporaryDir dir;
    std::vector<Shown> shown;

private:
    MsgSink m_previousSink;
};

TEST_F(PinyinTableFile, MissingTableShowsErrorAndGivesNoCode)
{
    setPinyinTablePath(dir.filePath(QStringLiteral("absent.txt")));
    QString error;
    EXPECT_FALSE(pinyinTableAvailable(&error));
    EXPECT_EQ(error, QStringLiteral("拼音字典文件<Ime.Dic>没有找到！"));
    EXPECT_TRUE(shown.empty()) << "the availability check shows nothing";

    EXPECT_EQ(MakeFindCode(QStringLiteral("红富士苹果")), QString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("拼音字典文件<Ime.Dic>没有找到！"));
    EXPECT_EQ(shown[0].kind, MsgKind::Error);
    EXPECT_EQ(shown[0].caption, QString());
    EXPECT_TRUE(pinyinInitial(U'红').isNull());

    // Back to the compiled-in table.
    setPinyinTablePath(QString());
    EXPECT_TRUE(pinyinTableAvailable());
    EXPECT_EQ(MakeFindCode(QStringLiteral("红富士苹果")), QStringLiteral("HFSPG"));
}

TEST_F(PinyinTableFile, DamagedTablesAreNotUsed)
{
    const struct
    {
        const char *why;
        const char *content;
    } cases[] = {
        {"empty", ""},
        {"only comments", "# nothing here\n\n"},
        {"no letters", "4E00\n"},
        {"not hex", "4G00 abc\n"},
        {"digit among letters", "4E00 a1c\n"},
        {"non-ASCII letter", "4E00 \xc3\xa0\n"},
        {"overlapping runs", "4E00 abcd\n4E02 xy\n"},
        {"past the last code point", "10FFFF ab\n"},
        {"good line then a bad one", "4E00 abc\nxyz\n"},
    };
    for (const auto &k : cases) {
        useTable(QByteArray(k.content));
        EXPECT_FALSE(pinyinTableAvailable()) << k.why;
        EXPECT_EQ(MakeFindCode(QStringLiteral("一")), QString()) << k.why;
    }
    EXPECT_EQ(shown.size(), std::size(cases));
}

TEST_F(PinyinTableFile, FileFormat)
{
    // Runs in any order, lower- or upper-case letters, '.' for no reading;
    // ASCII code points never count even when listed.
    useTable("# test table\n"
             "9F99 L\n"
             "4E00 yD.\n"
             "\n"
             "0041 zzz\n");
    ASSERT_TRUE(pinyinTableAvailable());
    EXPECT_EQ(pinyinInitial(U'一'), QLatin1Char('Y'));
    EXPECT_EQ(pinyinInitial(U'丁'), QLatin1Char('D'));
    EXPECT_TRUE(pinyinInitial(0x4E02).isNull());
    EXPECT_TRUE(pinyinInitial(0x4E03).isNull()) << "past the end of its run";
    EXPECT_EQ(MakeFindCode(QStringLiteral("一丂丁七ABC龙")), QStringLiteral("YDL"));
    EXPECT_TRUE(shown.empty());
}

TEST_F(PinyinTableFile, ReadAgainAfterTheFileAppears)
{
    setPinyinTablePath(dir.filePath(QStringLiteral("initials.txt")));
    EXPECT_FALSE(pinyinTableAvailable());
    writeTable("4E00 y\n"); // same path: a failed read is retried
    EXPECT_TRUE(pinyinTableAvailable());
    EXPECT_EQ(MakeFindCode(QStringLiteral("一")), QStringLiteral("Y"));
}

} // namespace
