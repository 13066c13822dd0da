// Loads rstrsus.so as the program does and checks what the program looks up
// in it by number: templates and their controls, strings, icon 101.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUiLoader>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the Qt resources that a shared library adds under :/rstrs against tables of expected
// numbers. A test first holds a LoadedModule, since the paths exist only while the library is
// loaded, then reads a template through LoadTemplate or opens a file directly and compares it with
// kTemplates, kStringTable or kConsoleStrings. Templates and strings are compared both ways, so a
// missing entry fails and so does an unlisted one. The load state belongs to the whole process, so
// each LoadedModule gives its handle back at the end of its scope, which the lifetime test depends
// on.
const QString kStrings = QStringLiteral(":/rstrs/strings.tsv");

// The module, loaded for the lifetime of the object.
class LoadedModule {
  public:
    // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load instead of
    // a later call. A failed load leaves a null handle, which is why tests check IsLoaded before
    // anything else.
    LoadedModule() : m_hModule(dlopen(ZR_RSTRS_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule() { Unload(); }
    // Two objects with the same handle would call dlclose twice for one dlopen, so copying is
    // ruled out.
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Returns true while the module is loaded.
    bool IsLoaded() const { return m_hModule != nullptr; }
    // Unloads the module; returns dlclose's result (0 on success).
    int Unload() {
        // A second call, or the destructor after an explicit Unload, ends here and counts as
        // success.
        if (m_hModule == nullptr) return 0;
        const int rc = dlclose(m_hModule);
        // Cleared whatever dlclose returned, so a failed unload is reported once and not tried
        // again.
        m_hModule = nullptr;
        return rc;
    }

  private:
    // Owned handle from dlopen; null after a failed load or after Unload.
    void* m_hModule;
};

// Both drop-down kinds are a QComboBox; IsKind tells them apart by whether the text can be edited.
enum class Kind { Button, Radio, DropDownCombo, DropDownList, Edit, Static, ProgressBar, ListBox };

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Button:
            return "button";
        case Kind::Radio:
            return "radio button";
        case Kind::DropDownCombo:
            return "drop-down combo";
        case Kind::DropDownList:
            return "drop-down list";
        case Kind::Edit:
            return "edit";
        case Kind::Static:
            return "static text";
        case Kind::ProgressBar:
            return "progress bar";
        case Kind::ListBox:
            return "list box";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a new kind that lacks a name.
    return "?";
}

// Returns true when the widget is a control of the given kind.
bool IsKind(QWidget* w, Kind kind) {
    // qobject_cast gives null for another class and accepts subclasses. QPushButton and
    // QRadioButton are siblings below QAbstractButton, so neither passes for the other.
    switch (kind) {
        case Kind::Button:
            return qobject_cast<QPushButton*>(w) != nullptr;
        case Kind::Radio:
            return qobject_cast<QRadioButton*>(w) != nullptr;
        case Kind::DropDownCombo: {
            // Its positions are list positions: typing Enter must not add an item.
            auto* combo = qobject_cast<QComboBox*>(w);
            return combo && combo->isEditable() && combo->insertPolicy() == QComboBox::NoInsert;
        }
        case Kind::DropDownList: {
            auto* combo = qobject_cast<QComboBox*>(w);
            // The null test has to come first, as a widget that is no combo box must give false
            // and not be dereferenced.
            return combo && !combo->isEditable();
        }
        case Kind::Edit:
            return qobject_cast<QLineEdit*>(w) != nullptr;
        case Kind::Static:
            return qobject_cast<QLabel*>(w) != nullptr;
        case Kind::ProgressBar:
            return qobject_cast<QProgressBar*>(w) != nullptr;
        case Kind::ListBox:
            return qobject_cast<QListWidget*>(w) != nullptr;
    }
    return false;
}

// One row of kTemplates and the parameter of one TemplateTest run.
struct TemplateCase {
    int number;
    // The key is the number a widget carries in its ctlId property.
    std::map<int, Kind> controls;
    int defaultButton = 1;  // the button Enter presses
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TemplateCase. Without it a failing parameter would print as raw bytes.
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << "template " << c.number; }

using K = Kind;
// The 11 controls that templates 108, 109 and 110 share. It must stay above kTemplates, because
// globals of one source file are initialized in the order of their definition and kTemplates
// copies this map.
const std::map<int, Kind> kBackupControls = {
    {1, K::Button},         {2, K::Button},         {101, K::Button}, {167, K::Button},
    {168, K::DropDownList}, {169, K::Edit},         {174, K::Static}, {184, K::Radio},
    {185, K::Radio},        {186, K::DropDownList}, {190, K::Static}};

// Takes base by value, so the shared map stays as it is. Insert does not overwrite: for an id in
// both maps the kind from base is kept.
std::map<int, Kind> With(std::map<int, Kind> base, const std::map<int, Kind>& more) {
    base.insert(more.begin(), more.end());
    return base;
}

// A row is the template number, its controls and, where Enter does not press button 1, the default
// button. Template 111 gives 161 for that third value; 112 and 116 have no button 1, so the
// default check is skipped for them.
const std::vector<TemplateCase> kTemplates = {
    {100, {{1, K::Button}}},
    {105, {{114, K::Edit}, {115, K::Static}, {1, K::Button}, {2, K::Button}, {101, K::Button}}},
    {106,
     {{122, K::Radio},
      {123, K::Radio},
      {124, K::Radio},
      {125, K::DropDownCombo},
      {148, K::Edit},
      {149, K::Static},
      {127, K::Button},
      {136, K::Button},
      {135, K::Button},
      {101, K::Button},
      {1, K::Button},
      {2, K::Button}}},
    {108, With(kBackupControls, {{145, K::Radio}})},
    {109, With(kBackupControls, {{145, K::Radio}, {150, K::Static}})},
    {110, kBackupControls},
    {111,
     {{159, K::Radio},
      {156, K::Radio},
      {157, K::Radio},
      {158, K::Radio},
      {154, K::DropDownCombo},
      {161, K::Button},
      {162, K::Button},
      {129, K::Static},
      {101, K::Button},
      {1, K::Button}},
     // Enter starts the chosen mode; Close (1) and Escape end the program.
     161},
    {112, {{163, K::Static}, {165, K::Static}, {172, K::ProgressBar}, {183, K::Static}}},
    // 1088 and 1037 are the old open-file dialog's ids; the picker's other
    // controls keep that dialog's ids as well.
    {114,
     {{1088, K::Static},
      {1037, K::Button},
      {1121, K::ListBox},
      {1120, K::ListBox},
      {1152, K::Edit},
      {1137, K::DropDownList},
      {1, K::Button},
      {2, K::Button}}},
    {116, {{170, K::Static}, {171, K::Static}}},
    {4001, {{4003, K::Static}, {4004, K::Static}, {4002, K::Button}, {1, K::Button}}},
};

// GoogleTest builds a new fixture for each parameter, so the module is loaded before the test body
// and unloaded after it. The widget tree is a local of the body and is therefore gone before the
// library is.
class TemplateTest : public ::testing::TestWithParam<TemplateCase> {
  protected:
    LoadedModule m_module;
};

// Returns the widget tree of template N, or null when it does not load.
std::unique_ptr<QWidget> LoadTemplate(int number) {
    // Number 111 gives :/rstrs/templates/111.ui, which can be opened only while a LoadedModule is
    // alive.
    QFile file(QStringLiteral(":/rstrs/templates/%1.ui").arg(number));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QUiLoader loader;
    // The tree is loaded without a parent, so the caller owns it and deleting the root deletes the
    // child widgets. Load gives null for a file it cannot build.
    return std::unique_ptr<QWidget>(loader.load(&file));
}

TEST_P(TemplateTest, HasEveryControlOnceWithItsKind) {
    const TemplateCase& c = GetParam();
    ASSERT_TRUE(m_module.IsLoaded()) << dlerror();
    std::unique_ptr<QWidget> root = LoadTemplate(c.number);
    ASSERT_NE(root, nullptr);
    auto* dialog = qobject_cast<QDialog*>(root.get());
    ASSERT_NE(dialog, nullptr) << "top level is not a dialog";
    EXPECT_FALSE(dialog->windowTitle().isEmpty());

    // Keeps a list for each id, so that an id used twice shows up as a size of 2 instead of one
    // widget hiding the other.
    std::map<int, std::vector<QWidget*>> byId;
    // The search is recursive, so controls nested in group boxes or other containers are found
    // too.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // A widget without the property yields an invalid QVariant and is passed over; purely
        // decorative widgets need no row in the table.
        const QVariant id = w->property("ctlId");
        if (id.isValid()) byId[id.toInt()].push_back(w);
    }
    std::set<int> unexpected;
    for (const auto& [id, widgets] : byId) {
        if (!c.controls.contains(id)) unexpected.insert(id);
    }
    // The message operands are evaluated only when the check fails, so begin() is not dereferenced
    // on an empty set. The set is sorted, so the smallest stray id is named.
    EXPECT_TRUE(unexpected.empty()) << "control " << *unexpected.begin() << " is not in the table";

    for (const auto& [id, kind] : c.controls) {
        // The two assertions end the test because the kind check needs exactly one widget; a wrong
        // kind is only recorded and the loop goes on.
        const auto found = byId.find(id);
        ASSERT_NE(found, byId.end()) << "control " << id << " missing";
        ASSERT_EQ(found->second.size(), 1u) << "control " << id << " appears more than once";
        EXPECT_TRUE(IsKind(found->second.front(), kind))
            << "control " << id << " is a " << found->second.front()->metaObject()->className()
            << ", not a " << KindName(kind);
    }
    // Templates without the default id pass without this check. Where it exists, the lists in byId
    // are not empty, so front() is valid.
    if (const auto def = byId.find(c.defaultButton); def != byId.end()) {
        auto* button = qobject_cast<QPushButton*>(def->second.front());
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isDefault()) << "button " << c.defaultButton << " is not the default";
        // Looks at all push buttons, including those without a ctlId, since a second default would
        // also be a wrong answer to Enter.
        for (auto* other : dialog->findChildren<QPushButton*>())
            EXPECT_TRUE(other == button || !other->isDefault())
                << other->objectName().toStdString() << " is a second default button";
    }
}

// Names each run after its template, such as T111. GoogleTest wants unique names of letters,
// digits and underscores, so template numbers must not repeat in kTemplates.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest, ::testing::ValuesIn(kTemplates),
                         [](const auto& p) { return "T" + std::to_string(p.param.number); });

// Every template's radio buttons form one group: clicking one unchecks the rest.
TEST(Templates, RadioButtonsExcludeEachOther) {
    LoadedModule module;
    ASSERT_TRUE(module.IsLoaded()) << dlerror();
    for (const TemplateCase& c : kTemplates) {
        // Counted from the table, not from the widgets: template 111 gives 4, template 110 gives
        // 2.
        const auto expected =
            std::count_if(c.controls.begin(), c.controls.end(),
                          [](const auto& control) { return control.second == Kind::Radio; });
        if (expected == 0) continue;
        SCOPED_TRACE("template " + std::to_string(c.number));
        std::unique_ptr<QWidget> root = LoadTemplate(c.number);
        ASSERT_NE(root, nullptr);
        std::vector<QRadioButton*> radios;
        for (auto* r : root->findChildren<QRadioButton*>()) {
            if (r->property("ctlId").isValid()) radios.push_back(r);
        }
        // Without this a template whose radio buttons were lost would pass, as the loops below
        // would have nothing to check.
        ASSERT_EQ(static_cast<qsizetype>(radios.size()), expected);
        // Clicks each button in turn and checks all of them after each click, 16 checks for the 4
        // of template 111. If they formed two groups, a click in one would leave a button checked
        // in the other.
        for (QRadioButton* chosen : radios) {
            chosen->click();
            for (QRadioButton* other : radios) {
                EXPECT_EQ(other->isChecked(), other == chosen)
                    << "after clicking " << chosen->property("ctlId").toInt() << ", radio "
                    << other->property("ctlId").toInt();
            }
        }
    }
}

// Returns the text with \n, \t and \\ resolved, or nothing for another escape.
std::optional<QString> Unescape(const QString& text) {
    QString out;
    // One pass from left to right, so a character made by an escape is not read again: two
    // backslashes and an n give a backslash and an n, where replacing one escape after another
    // could give a line break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // Steps to the character after the backslash; a backslash at the very end has none and
        // makes the text invalid.
        if (++i == text.size()) return std::nullopt;
        switch (text[i].unicode()) {
            case u'n':
                out += u'\n';
                break;
            case u't':
                out += u'\t';
                break;
            case u'\\':
                out += u'\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

struct StringCase {
    int number;
    int marks;         // insertion marks %s the program fills in
    bool accelerator;  // a menu text with an & accelerator
};

// A string added to the module needs a row here or in kConsoleStrings, because the test rejects
// numbers found in neither.
const StringCase kStringTable[] = {
    {5, 0, false},     {6, 0, false},    {7, 0, false},    {8, 0, false},    {9, 0, false},
    {10, 0, false},    {11, 0, false},   {12, 0, true},    {13, 0, false},   {14, 0, true},
    {15, 0, true},     {16, 1, false},   {17, 0, false},   {19, 0, false},   {20, 0, false},
    {24, 0, false},    {25, 0, false},   {26, 0, false},   {27, 0, false},   {31, 0, false},
    {32, 2, false},    {33, 0, false},   {42, 0, false},   {54, 1, false},   {55, 2, false},
    {56, 2, false},    {4005, 0, false}, {4006, 0, false}, {4007, 0, false}, {4008, 0, false},
    {57344, 0, false}, {57, 1, false},   {60, 2, false},   {70, 1, false},   {71, 1, false},
    {72, 1, false},    {73, 1, false},   {74, 2, false},   {75, 2, false},   {76, 1, false},
    {260, 1, false},   {261, 1, false},  {262, 2, false},  {263, 0, false},  {264, 0, false},
    {265, 0, false},   {266, 0, false},  {267, 0, false},  {268, 0, false},  {269, 0, false},
    {270, 1, false},   {271, 2, false},  {272, 1, false},  {273, 3, false},  {274, 1, false},
    {230, 2, false},   {231, 2, false},  {232, 2, false},  {233, 2, false},  {234, 2, false},
    {235, 3, false},   {236, 0, false},  {237, 1, false},  {238, 1, false},  {239, 1, false},
    {2610, 0, false},  {2611, 1, false}, {290, 4, false},  {291, 3, false},  {292, 2, false},
};

// The console front end's own texts.
const StringCase kConsoleStrings[] = {
    {5001, 0, false}, {5002, 0, false}, {5003, 0, false}, {5004, 0, false}, {5005, 1, false},
    {5006, 1, false}, {5007, 1, false}, {5008, 1, false}, {5009, 1, false}, {5010, 2, false},
    {5011, 0, false}, {5012, 0, false}, {5013, 0, false}, {5014, 0, false}, {5015, 0, false},
    {5016, 2, false}, {5017, 2, false}, {5018, 2, false}, {5019, 2, false}, {5020, 1, false},
    {5021, 0, false}, {5022, 0, false}, {280, 1, false},  {281, 1, false},  {282, 2, false},
    {283, 3, false},  {284, 0, false},  {285, 0, false},  {286, 0, false},  {287, 0, false},
    {288, 0, false},  {289, 0, false},  {5060, 0, false}, {5061, 0, false}, {5062, 1, false},
    {5063, 2, false}, {5064, 0, false}, {5065, 0, false}, {5066, 0, false}, {5067, 0, false},
    {5068, 0, false}, {5069, 1, false}, {5070, 0, false}, {5071, 0, false}, {5072, 0, false},
    {5073, 0, false}, {5074, 0, false}, {5075, 0, false}, {5076, 1, false}, {5077, 2, false},
    {5078, 1, false}, {5079, 0, false},
};

TEST(StringTable, HoldsEveryStringWithItsInsertionMarks) {
    LoadedModule module;
    ASSERT_TRUE(module.IsLoaded()) << dlerror();
    QFile file(kStrings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // fromUtf8 turns invalid bytes into U+FFFD instead of failing, so the next check looks for
    // that character.
    const QString content = QString::fromUtf8(file.readAll());
    ASSERT_FALSE(content.contains(QChar::ReplacementCharacter)) << "not UTF-8";

    std::map<int, QString> strings;
    int lineNo = 0;
    for (const QString& line : content.split(u'\n')) {
        // Counted before blank lines are skipped, so messages give the real line. The piece after
        // the final line break is one such blank.
        ++lineNo;
        if (line.isEmpty()) continue;
        // Without a TAB this is -1 and left(-1) returns the whole line, so a line of just 12 still
        // parses as a number; the test for tab > 0 is what rejects it.
        const qsizetype tab = line.indexOf(u'\t');
        bool isNumber = false;
        const int number = line.left(tab).toInt(&isNumber);
        ASSERT_TRUE(tab > 0 && isNumber) << "line " << lineNo << " has no number and TAB";
        const std::optional<QString> text = Unescape(line.mid(tab + 1));
        ASSERT_TRUE(text.has_value()) << "line " << lineNo << " has a bad escape";
        EXPECT_TRUE(strings.emplace(number, *text).second) << "string " << number << " twice";
    }

    std::set<int> expected;
    std::vector<StringCase> all(std::begin(kStringTable), std::end(kStringTable));
    all.insert(all.end(), std::begin(kConsoleStrings), std::end(kConsoleStrings));
    for (const StringCase& c : all) {
        expected.insert(c.number);
        SCOPED_TRACE("string " + std::to_string(c.number));
        const auto it = strings.find(c.number);
        ASSERT_NE(it, strings.end());
        const QString& text = it->second;
        EXPECT_FALSE(text.trimmed().isEmpty());
        EXPECT_EQ(text.count(QStringLiteral("%s")), c.marks);
        // Together with the count above this allows no percent sign outside %s: "50% of %s" has
        // one mark but two percent signs and fails.
        EXPECT_EQ(text.count(u'%'), c.marks) << "stray %";
        EXPECT_EQ(text.contains(u'&'), c.accelerator);
    }
    // The other direction: strings in the module that no table row names.
    for (const auto& [number, text] : strings) {
        EXPECT_TRUE(expected.contains(number)) << "unknown string " << number;
    }
}

TEST(Icon, Icon101IsA32PixelImage) {
    LoadedModule module;
    ASSERT_TRUE(module.IsLoaded()) << dlerror();
    // QImage reports a missing or unreadable file as a null image, so that is checked before its
    // size.
    const QImage icon(QStringLiteral(":/rstrs/icons/101.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
}

TEST(ModuleLifetime, ResourcesExistExactlyWhileLoaded) {
    // Holds only if no earlier test in this process still has the library loaded.
    ASSERT_FALSE(QFile::exists(kStrings)) << "resources present before loading";
    // The second round shows that loading again after an unload brings the resources back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoadedModule module;
        ASSERT_TRUE(module.IsLoaded()) << dlerror();
        EXPECT_TRUE(QFile::exists(kStrings));
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/rstrs/templates/111.ui")));
        // Unloaded by hand so that the result and the state afterwards can be checked; the
        // destructor then does nothing. A result of 0 alone does not prove that the resources are
        // gone, hence the checks below.
        ASSERT_EQ(module.Unload(), 0);
        EXPECT_FALSE(QFile::exists(kStrings)) << "resources left after unloading";
        EXPECT_FALSE(QFile::exists(QStringLiteral(":/rstrs/templates/111.ui")));
    }
}

}  // namespace
