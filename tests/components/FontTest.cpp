// Fonts where the families the window asks for are missing: a fontconfig of this run's own holds one
// installed font that covers Japanese and is none of them, alone or beside a font with Latin glyphs only
// (TABULIX_TEST_FONTS = "japanese" or "japanese+latin"). The captions and messages must be that font's
// real glyphs, never the missing-glyph box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TestForm.h"
#include "components/ErrorBox.h"
#include "components/Rules.h"

namespace tabulix::test {

namespace {

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        ::pclose(out);
    }
    return text;
}

// The family the test's fontconfig offers for Japanese; empty where the machine has no such font.
std::string& OtherJapaneseFamily() {
    static std::string family;
    return family;
}

}  // namespace

// Called by the test's main before Qt reads any font: picks an installed font that covers Japanese and is
// none of the families the window asks for, and points fontconfig at a folder holding only it (and, where
// asked, a Latin font), through a configuration of its own. Returns false where it could not write it.
bool MakeFontConfig(const std::string& folder) {
    const std::string kind = std::getenv("TABULIX_TEST_FONTS") ? std::getenv("TABULIX_TEST_FONTS") : "";
    std::set<std::string> asked;
    for (const std::string& family : rules::FontFamilies("ＭＳ Ｐゴシック"))
        asked.insert(family);
    // Lines of "FILE: FAMILY,FAMILY".
    std::istringstream fonts(Output("fc-list ':lang=" + std::string(rules::FontLanguage()) +
                                    ":outline=true' --format='%{file}: %{family}\\n' | sort"));
    std::string japaneseFile, family;
    for (std::string line; std::getline(fonts, line) && japaneseFile.empty();) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        std::istringstream names(line.substr(colon + 2));
        bool isAsked = false;
        std::string first;
        for (std::string name; std::getline(names, name, ',');) {
            isAsked |= asked.count(name) > 0;
            if (first.empty())
                first = name;
        }
        if (!isAsked) {
            japaneseFile = line.substr(0, colon);
            family = first;
        }
    }
    std::string latinFile;
    if (kind == "japanese+latin") {
        latinFile = Output("fc-match --format='%{file}' 'DejaVu Sans:lang=en'");
        if (latinFile.find("DejaVuSans") == std::string::npos)
            latinFile.clear();
    }
    if (japaneseFile.empty() || (kind == "japanese+latin" && latinFile.empty()))
        return true;  // the tests skip

    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(folder) / "fonts", error);
    for (const std::string& file : {japaneseFile, latinFile})
        if (!file.empty())
            fs::create_symlink(file, fs::path(folder) / "fonts" / fs::path(file).filename(), error);
    const std::string config = (fs::path(folder) / "fonts.conf").string();
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>" << folder << "/fonts</dir>\n<cachedir>" << folder << "/cache</cachedir>\n";
    // The Latin font is the desktop's default, as it is where a desktop has one: the font given for a
    // family that is missing.
    if (!latinFile.empty())
        out << "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\">"
            << "<string>DejaVu Sans</string></edit></match>\n";
    out << "</fontconfig>\n";
    if (!out.flush())
        return false;
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    OtherJapaneseFamily() = family;
    return true;
}

namespace {

// Whether every glyph of text in font is a real glyph (none is index 0, the missing-glyph box) and, where a
// family is given, all of them come from it.
::testing::AssertionResult RealGlyphsOf(const QString& text, const QFont& font,
                                        const std::string& family = {}) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const std::string runFamily = run.rawFont().familyName().toStdString();
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return ::testing::AssertionFailure() << "a missing glyph from " << runFamily;
        if (!family.empty() && runFamily != family)
            return ::testing::AssertionFailure() << "glyphs from " << runFamily;
    }
    return ::testing::AssertionSuccess();
}

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        family = OtherJapaneseFamily();
        if (family.empty())
            GTEST_SKIP() << "needs a font that covers Japanese other than the families the window asks for"
                         << (std::getenv("TABULIX_TEST_FONTS") ? std::string(" (and DejaVu Sans)") : "");
    }
    std::string family;
};

TEST_F(FontTest, TheCaptionsAreDrawnInTheOtherJapaneseFont) {
    TestForm form;
    ASSERT_TRUE(form.Open());
    const std::pair<QWidget*, QString> captions[] = {
        {form.Label1, form.Label1->text()},
        {form.BitBtn1, QStringLiteral("閉じる(C)")},
        {form.SpinEdit1, QStringLiteral("4")},
    };
    for (const auto& [widget, text] : captions) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(QFontInfo(widget->font()).family().toStdString(), family);
        EXPECT_TRUE(RealGlyphsOf(text, widget->font(), family));
    }
    // The design still scales by the character height it got.
    EXPECT_EQ(form.Scale().Numerator, QFontInfo(form.font()).pixelSize());
}

// The boxes keep the system's message font; Qt takes the glyphs it lacks from the Japanese font.
TEST_F(FontTest, MessagesAreRealGlyphs) {
    for (const char* message : {"ﾌｧｲﾙが見つかりません", "I/O ｴﾗｰ (5)", "TABULIX"})
        EXPECT_TRUE(RealGlyphsOf(QString::fromStdString(ErrorBoxText(message)), QApplication::font()))
            << message;
}

}  // namespace
}  // namespace tabulix::test
