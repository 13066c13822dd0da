// Every language library is the US library in another language: the same
// templates holding the same controls by number and kind, and the same
// strings with the same insertion marks in the same order, so that the
// program, which refers to all of them by number only, works the same in
// each. The libraries are read one after the other, each while it is loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUiLoader>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kTemplateFolder = QStringLiteral(":/rstrs/templates");
const QString kStrings = QStringLiteral(":/rstrs/strings.tsv");

struct LibraryContents {
    std::map<int, std::map<int, std::string>> controls;  // template -> control -> class
    std::map<int, QString> titles;                       // template -> window title
    std::map<int, QString> strings;                      // number -> text as written
};

// Returns the controls of template file by number, with their classes; nullopt
// when it does not load.
std::optional<std::map<int, std::string>> ControlsOf(const QString& path, QString* title) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QUiLoader loader;
    std::unique_ptr<QWidget> root(loader.load(&file));
    if (!root) return std::nullopt;
    *title = root->windowTitle();
    std::map<int, std::string> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QVariant id = w->property("ctlId");
        if (id.isValid()) controls[id.toInt()] += w->metaObject()->className();
    }
    return controls;
}

// Returns what library holds, read while it is loaded; *error says why not.
std::optional<LibraryContents> ReadLibrary(const char* library, std::string* error) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = dlerror();
        return std::nullopt;
    }
    LibraryContents contents;
    bool ok = true;
    const QStringList names =
        QDir(kTemplateFolder).entryList({QStringLiteral("*.ui")}, QDir::Files);
    for (const QString& name : names) {
        QString title;
        const auto controls = ControlsOf(kTemplateFolder + QLatin1Char('/') + name, &title);
        if (!controls) {
            *error = "template " + name.toStdString() + " does not load";
            ok = false;
            break;
        }
        const int number = QStringView(name).chopped(3).toInt();
        contents.controls[number] = *controls;
        contents.titles[number] = title;
    }
    QFile strings(kStrings);
    if (ok && strings.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(strings.readAll()).split(u'\n')) {
            const qsizetype tab = line.indexOf(u'\t');
            if (tab > 0) contents.strings[line.left(tab).toInt()] = line.mid(tab + 1);
        }
    } else if (ok) {
        *error = "no string table";
        ok = false;
    }
    dlclose(handle);
    if (QFile::exists(kStrings)) {
        *error = "its resources stay after unloading";
        ok = false;
    }
    if (!ok) return std::nullopt;
    return contents;
}

// Returns the insertion marks of a format text in order (%s, %d, %5.2f, and %% as itself).
std::vector<std::string> MarksOf(const QString& text) {
    static const QRegularExpression mark(QStringLiteral("%[-+ #0]*[0-9]*(?:\\.[0-9]+)?[a-zA-Z%]"));
    std::vector<std::string> marks;
    for (auto it = mark.globalMatch(text); it.hasNext();)
        marks.push_back(it.next().captured(0).toStdString());
    return marks;
}

class LanguageLibraries : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        us = ReadLibrary(ZR_RSTRS_MODULE, &error);
        usError = error;
        de = ReadLibrary(ZR_RSTRS_MODULE_DE, &error);
        deError = error;
    }
    void SetUp() override {
        ASSERT_TRUE(us.has_value()) << "US library: " << usError;
        ASSERT_TRUE(de.has_value()) << "German library: " << deError;
        ASSERT_FALSE(us->controls.empty());
        ASSERT_FALSE(us->strings.empty());
    }
    static inline std::optional<LibraryContents> us, de;
    static inline std::string usError, deError;
};

TEST_F(LanguageLibraries, GermanHasTheTemplatesAndControlsOfUs) {
    for (const auto& [number, controls] : us->controls) {
        SCOPED_TRACE("template " + std::to_string(number));
        const auto found = de->controls.find(number);
        ASSERT_NE(found, de->controls.end()) << "missing in German";
        EXPECT_EQ(found->second, controls) << "controls by number and class differ";
    }
    for (const auto& [number, controls] : de->controls)
        EXPECT_TRUE(us->controls.contains(number)) << "template " << number << " only in German";
}

TEST_F(LanguageLibraries, GermanHasTheStringsOfUsWithTheSameInsertionMarks) {
    for (const auto& [number, text] : us->strings) {
        SCOPED_TRACE("string " + std::to_string(number));
        const auto found = de->strings.find(number);
        ASSERT_NE(found, de->strings.end()) << "missing in German";
        EXPECT_EQ(MarksOf(found->second), MarksOf(text));
    }
    for (const auto& [number, text] : de->strings)
        EXPECT_TRUE(us->strings.contains(number)) << "string " << number << " only in German";
}

// A text copied from the US library and left in English is a translation forgotten.
TEST_F(LanguageLibraries, GermanTextsAreTranslated) {
    for (const auto& [number, text] : us->strings) {
        const auto found = de->strings.find(number);
        if (found != de->strings.end()) {
            EXPECT_NE(found->second, text) << "string " << number << " is the US text";
        }
    }
    for (const auto& [number, title] : us->titles) {
        const auto found = de->titles.find(number);
        if (found != de->titles.end()) {
            EXPECT_NE(found->second, title) << "template " << number << " has the US title";
        }
    }
}

// The comparison itself: marks in another order or another kind are told apart.
TEST(InsertionMarks, AreReadInOrderWithTheirKind) {
    struct Case {
        const char* text;
        std::vector<std::string> marks;
    };
    const Case cases[] = {
        {"no marks", {}},
        {"%s of %s", {"%s", "%s"}},
        {"copy %s over %d", {"%s", "%d"}},
        {"100%% of %5.2f", {"%%", "%5.2f"}},
        {"ZAN-%d: %-8s", {"%d", "%-8s"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MarksOf(QString::fromUtf8(c.text)), c.marks) << c.text;
}

}  // namespace
