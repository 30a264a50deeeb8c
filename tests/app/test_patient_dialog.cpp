// The patient information dialog and the Patient Info command: the record of the current
// recording shown in the unit system in force, every field checked when it loses the focus,
// Save Info and Delete Info through the registry, and the view redrawn.
#include "app/edit_ex.h"
#include "app/main_frame.h"
#include "app/messages.h"
#include "app/patient_dialog.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/view.h"
#include "platform/registry.h"
#include "support/file_size_limit.h"
#include "test_dialog_driver.h"

#include <QComboBox>
#include <QLabel>
#include <cstring>
#include <optional>

namespace {

const QString kText30 = QStringLiteral("Field must be 30 or less characters in length!");
const QString kText40 = QStringLiteral("Field must be 40 or less characters in length!");
const QString kText80 = QStringLiteral("Field must be 80 or less characters in length!");
const QString kAgeRange = QStringLiteral("scope : 0 - 200,Please ReInput");
const QString kHeightInches = QStringLiteral("scope : 0 - 157,Please ReInput");
const QString kHeightCentimetres = QStringLiteral("scope : 0 - 400,Please ReInput");
const QString kWeightPounds = QStringLiteral("scope : 0 - 2203,Please ReInput");
const QString kWeightKilograms = QStringLiteral("scope : 0 - 1000,Please ReInput");
const QString kIdInvalid = QStringLiteral("Patient ID invalidate");
const QString kConfirmDelete = QStringLiteral("Are you sure to delete the patient info?");

QString Letters(int length, char16_t first = u'a')
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(first + i % 26));
    return text;
}

PatientRecord SampleRecordOfId(int id)
{
    PatientRecord record {};
    record.id = id;
    SetFieldText(record.name, QStringLiteral("Ada Example"));
    record.gender = 1;
    record.age = 42;
    record.height = 65.0f;
    record.weight = 150.0f;
    SetFieldText(record.physician, QStringLiteral("Dr. Lind"));
    SetFieldText(record.note1, QStringLiteral("first note"));
    SetFieldText(record.note2, QStringLiteral("second note"));
    SetFieldText(record.comments, QStringLiteral("some comments"));
    record.unitSystem = 0;
    return record;
}

std::optional<PatientRecord> StoredRecord(int id)
{
    PatientRecord record {};
    if (ReadPatientRecord(id - 1, record) != 1)
        return std::nullopt;
    return record;
}

bool SameBytes(const PatientRecord& a, const PatientRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void SetUnit(int unit)
{
    ASSERT_EQ(WriteSetting(QStringLiteral("UnitSetup"), QString::number(unit)), 1);
}

CEditEx* Edit(QWidget* dialog, int id)
{
    return GetDlgItemAs<CEditEx>(dialog, id);
}

// Replaces a field's text by typing, as an operator does.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key clicks carry Latin-1 only; other text arrives whole, as an input method commits it.
    if (QString::fromLatin1(text.toLatin1()) == text)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

// What a field shows after text was typed into it and a key pressed there.
struct FieldAfterKey {
    QString text;
    QString selected;
    bool focusBack = false;
    bool dialogOpen = false;
};

// Types into a field, then acts (a key or a click) with the focus in it.
FieldAfterKey TypeAndThen(
    CPatientInfo& dialog, int controlId, const QString& typed, const std::function<void(QLineEdit*)>& act)
{
    FieldAfterKey after;
    CEditEx* edit = Edit(&dialog, controlId);
    if (!edit)
        return after;
    TypeInto(edit, typed);
    act(edit);
    after.text = edit->text();
    after.selected = edit->selectedText();
    after.focusBack = edit->hasFocus();
    after.dialogOpen = dialog.isVisible();
    return after;
}

FieldAfterKey TypeAndPress(CPatientInfo& dialog, int controlId, const QString& typed, Qt::Key key)
{
    return TypeAndThen(dialog, controlId, typed, [key](QLineEdit* edit) { QTest::keyClick(edit, key); });
}

// Test cases are tables of structs that start with their name, which the reports print.
template <class Case> auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out)
{
    return out << c.name;
}

struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

struct PatientFixture : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
        platform::DeleteRegistryKey(platform::kPatientKey);
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
        SetUnit(0);
        g_CurPatient = SampleRecordOfId(5);
        g_IdState = {};
        g_hViewWnd = &view;
        view.Settle();
    }
    void TearDown() override
    {
        g_hViewWnd = nullptr;
        g_CurPatient = PatientRecord {};
        g_IdState = {};
    }

    PaintCounter view;
    MessageRecorder messages;
};

struct TextCase {
    const char* name;
    int controlId;
    int limit;
    const QString* message;
    QString (*stored)(const PatientRecord&);
};

class PatientTextField : public PatientFixture, public testing::WithParamInterface<TextCase> { };

TEST_P(PatientTextField, KeepsTheLimitAndCutsOneMore)
{
    const TextCase& c = GetParam();
    QStringList atLimitMessages;
    FieldAfterKey atLimit;
    FieldAfterKey overLimit;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        atLimit = TypeAndPress(dialog, c.controlId, Letters(c.limit), Qt::Key_Tab);
        atLimitMessages = messages.texts;
        overLimit = TypeAndPress(dialog, c.controlId, Letters(c.limit + 1, u'b'), Qt::Key_Tab);
        ClickButton(&dialog, IDOK);
    });
    RunPatientInfo();

    EXPECT_TRUE(atLimitMessages.isEmpty());
    EXPECT_EQ(atLimit.text, Letters(c.limit));
    EXPECT_FALSE(atLimit.focusBack);
    EXPECT_EQ(messages.texts, QStringList { *c.message });
    EXPECT_EQ(overLimit.text, Letters(c.limit, u'b'));
    EXPECT_EQ(overLimit.selected, overLimit.text);
    EXPECT_TRUE(overLimit.focusBack);
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(c.stored(*stored), Letters(c.limit, u'b'));
}

INSTANTIATE_TEST_SUITE_P(CPatientInfo, PatientTextField,
    testing::Values(TextCase { "Name", IDC_PATIENT_NAME, 30, &kText30,
                        [](const PatientRecord& r) { return FieldText(r.name); } },
        TextCase { "Physician", IDC_PATIENT_PHYSICIAN, 30, &kText30,
            [](const PatientRecord& r) { return FieldText(r.physician); } },
        TextCase { "Note1", IDC_PATIENT_NOTE1, 40, &kText40,
            [](const PatientRecord& r) { return FieldText(r.note1); } },
        TextCase { "Note2", IDC_PATIENT_NOTE2, 40, &kText40,
            [](const PatientRecord& r) { return FieldText(r.note2); } },
        TextCase { "Comments", IDC_PATIENT_COMMENTS, 80, &kText80,
            [](const PatientRecord& r) { return FieldText(r.comments); } }),
    CaseName());

TEST_F(PatientFixture, ALongTextIsNeverCutInsideACharacter)
{
    // 29 letters, then a character outside the basic plane on units 30 and 31.
    const QString typed = Letters(29, u'c') + QString::fromUtf16(u"\U0001F600") + QStringLiteral("c");
    FieldAfterKey after;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        after = TypeAndPress(dialog, IDC_PATIENT_NAME, typed, Qt::Key_Tab);
        ClickButton(&dialog, IDOK);
    });
    RunPatientInfo();

    EXPECT_EQ(messages.texts, QStringList { kText30 });
    EXPECT_EQ(after.text, Letters(29, u'c'));
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(FieldText(stored->name), Letters(29, u'c'));
}

struct NumberCase {
    const char* name;
    int controlId;
    int unit;
    const char* typed;
    const char* shown; // the field's text after it lost the focus
    const QString* message; // nullptr: none
};

float StoredNumber(const PatientRecord& record, int controlId)
{
    if (controlId == IDC_PATIENT_AGE)
        return static_cast<float>(record.age);
    return controlId == IDC_PATIENT_HEIGHT ? record.height : record.weight;
}

class PatientNumberField : public PatientFixture, public testing::WithParamInterface<NumberCase> { };

TEST_P(PatientNumberField, TakesTheRangeOfTheUnitAndResetsTheRest)
{
    const NumberCase& c = GetParam();
    SetUnit(c.unit);
    FieldAfterKey after;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        after = TypeAndPress(dialog, c.controlId, QString::fromLatin1(c.typed), Qt::Key_Tab);
        ClickButton(&dialog, IDOK);
    });
    RunPatientInfo();

    EXPECT_EQ(after.text, QString::fromLatin1(c.shown));
    if (c.message) {
        EXPECT_EQ(messages.texts, QStringList { *c.message });
        EXPECT_EQ(after.selected, QStringLiteral("0"));
        EXPECT_TRUE(after.focusBack);
    } else {
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
        EXPECT_FALSE(after.focusBack);
    }
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(StoredNumber(*stored, c.controlId), QString::fromLatin1(c.shown).toFloat());
    EXPECT_EQ(stored->unitSystem, c.unit);
}

INSTANTIATE_TEST_SUITE_P(CPatientInfo, PatientNumberField,
    testing::Values(NumberCase { "Age200", IDC_PATIENT_AGE, 0, "200", "200", nullptr },
        NumberCase { "Age201", IDC_PATIENT_AGE, 1, "201", "0", &kAgeRange },
        NumberCase { "AgeFourDigitsInRange", IDC_PATIENT_AGE, 0, "0100", "0", &kAgeRange },
        NumberCase { "AgeEmptied", IDC_PATIENT_AGE, 0, "", "0", nullptr },
        NumberCase { "AgeTakesDigitsOnly", IDC_PATIENT_AGE, 0, "4x-2", "42", nullptr },
        NumberCase { "Height157Inches", IDC_PATIENT_HEIGHT, 0, "157", "157", nullptr },
        NumberCase { "Height158Inches", IDC_PATIENT_HEIGHT, 0, "158", "0", &kHeightInches },
        NumberCase { "Height400Centimetres", IDC_PATIENT_HEIGHT, 1, "400", "400", nullptr },
        NumberCase { "Height401Centimetres", IDC_PATIENT_HEIGHT, 1, "401", "0", &kHeightCentimetres },
        NumberCase { "HeightFiveDigits", IDC_PATIENT_HEIGHT, 1, "00100", "0", &kHeightCentimetres },
        NumberCase { "Weight2203Pounds", IDC_PATIENT_WEIGHT, 0, "2203", "2203", nullptr },
        NumberCase { "Weight2204Pounds", IDC_PATIENT_WEIGHT, 0, "2204", "0", &kWeightPounds },
        NumberCase { "WeightSixDigitsInRange", IDC_PATIENT_WEIGHT, 0, "000001", "0", &kWeightPounds },
        NumberCase { "Weight1000Kilograms", IDC_PATIENT_WEIGHT, 1, "1000", "1000", nullptr },
        NumberCase { "Weight1001Kilograms", IDC_PATIENT_WEIGHT, 1, "1001", "0", &kWeightKilograms }),
    CaseName());

struct ShowCase {
    const char* name;
    int recordSystem;
    float height;
    float weight;
    int unit;
    const char* height_text;
    const char* weight_text;
    const char* height_unit;
    const char* weight_unit;
};

class PatientUnits : public PatientFixture, public testing::WithParamInterface<ShowCase> { };

TEST_P(PatientUnits, ShowsHeightAndWeightInTheSystemInForce)
{
    const ShowCase& c = GetParam();
    SetUnit(c.unit);
    g_CurPatient.unitSystem = c.recordSystem;
    g_CurPatient.height = c.height;
    g_CurPatient.weight = c.weight;
    QStringList shown;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        shown << GetDlgItemText(&dialog, IDC_PATIENT_HEIGHT) << GetDlgItemText(&dialog, IDC_PATIENT_WEIGHT)
              << GetDlgItemText(&dialog, IDC_HEIGHT_UNIT) << GetDlgItemText(&dialog, IDC_WEIGHT_UNIT);
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(shown, QStringList({ c.height_text, c.weight_text, c.height_unit, c.weight_unit }));
}

INSTANTIATE_TEST_SUITE_P(CPatientInfo, PatientUnits,
    testing::Values(ShowCase { "ImperialShownMetric", 0, 70.0f, 150.0f, 1, "178", "68", "cm", "kg" },
        ShowCase { "InchesToCentimetresRoundsDown", 0, 65.0f, 151.0f, 1, "165", "69", "cm", "kg" },
        ShowCase { "MetricShownImperial", 1, 178.0f, 68.0f, 0, "70", "150", "in", "lb" },
        ShowCase { "ImperialAsStoredHalvesUp", 0, 65.5f, 150.5f, 0, "66", "151", "in", "lb" },
        ShowCase { "MetricAsStored", 1, 180.4f, 72.5f, 1, "180", "73", "cm", "kg" }),
    CaseName());

TEST_F(PatientFixture, ARecordShownInTheOtherSystemIsStoredInIt)
{
    SetUnit(1);
    g_CurPatient.height = 70.0f;
    g_CurPatient.weight = 150.0f;
    WhenOpen<CPatientInfo>([](CPatientInfo& dialog) { ClickButton(&dialog, IDOK); });
    RunPatientInfo();
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->height, 178.0f);
    EXPECT_EQ(stored->weight, 68.0f);
    EXPECT_EQ(stored->unitSystem, 1);
}

struct FillCase {
    const char* name;
    int id;
    int age;
    int gender;
    const char* idText;
    const char* ageText;
    int genderIndex;
};

class PatientFill : public PatientFixture, public testing::WithParamInterface<FillCase> { };

TEST_P(PatientFill, ShowsIdAgeAndGenderOfTheRecord)
{
    const FillCase& c = GetParam();
    g_CurPatient.id = c.id;
    g_CurPatient.age = c.age;
    g_CurPatient.gender = c.gender;
    QStringList shown;
    int genderIndex = -2;
    QStringList genderItems;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        shown << GetDlgItemText(&dialog, IDC_PATIENT_ID) << GetDlgItemText(&dialog, IDC_PATIENT_AGE);
        if (auto* combo = GetDlgItemAs<QComboBox>(&dialog, IDC_PATIENT_GENDER)) {
            genderIndex = combo->currentIndex();
            for (int i = 0; i < combo->count(); ++i)
                genderItems << combo->itemText(i);
        }
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(shown, QStringList({ c.idText, c.ageText }));
    EXPECT_EQ(genderIndex, c.genderIndex);
    EXPECT_EQ(genderItems, QStringList({ "male", "female" }));
}

INSTANTIATE_TEST_SUITE_P(CPatientInfo, PatientFill,
    testing::Values(FillCase { "Id5Female", 5, 42, 1, "5", "42", 1 },
        FillCase { "Id127Male", 127, 200, 0, "127", "200", 0 },
        FillCase { "Id128AgeAboveRangeOtherGender", 128, 201, 7, "", "0", -1 },
        FillCase { "Id0NoAge", 0, 0, -1, "", "0", -1 }),
    CaseName());

TEST_F(PatientFixture, ShowsTheTextsOfTheRecordWithItsControls)
{
    SetFieldText(g_CurPatient.name, Letters(30)); // fills the field: no terminator
    QStringList texts;
    int checkedEdits = 0;
    bool idReadOnly = false;
    QString caption;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        for (int id : { IDC_PATIENT_NAME, IDC_PATIENT_PHYSICIAN, IDC_PATIENT_NOTE1, IDC_PATIENT_NOTE2,
                 IDC_PATIENT_COMMENTS })
            texts << GetDlgItemText(&dialog, id);
        for (int id : { 1006, 1008, 1009, 1010, 1011, 1012, 1013, 1014 })
            checkedEdits += Edit(&dialog, id) != nullptr;
        auto* idEdit = GetDlgItemAs<QLineEdit>(&dialog, IDC_PATIENT_ID);
        idReadOnly = idEdit && idEdit->isReadOnly() && !qobject_cast<CEditEx*>(idEdit);
        caption = dialog.windowTitle();
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(texts, QStringList({ Letters(30), "Dr. Lind", "first note", "second note", "some comments" }));
    EXPECT_EQ(checkedEdits, 8);
    EXPECT_TRUE(idReadOnly);
    EXPECT_EQ(caption, QStringLiteral("Edit patient information"));
}

TEST_F(PatientFixture, SaveStoresTheRecordUnderItsIdAndShowsItAgain)
{
    SetUnit(1);
    g_CurPatient.unitSystem = 1;
    WhenOpen<CPatientInfo>([](CPatientInfo& dialog) {
        TypeInto(Edit(&dialog, IDC_PATIENT_NAME), Letters(30));
        TypeInto(Edit(&dialog, IDC_PATIENT_AGE), QStringLiteral("77"));
        TypeInto(Edit(&dialog, IDC_PATIENT_HEIGHT), QStringLiteral("181"));
        TypeInto(Edit(&dialog, IDC_PATIENT_WEIGHT), QStringLiteral("90"));
        TypeInto(Edit(&dialog, IDC_PATIENT_COMMENTS), QString());
        Edit(&dialog, IDC_PATIENT_COMMENTS)
            ->insert(QStringLiteral("\u00e9t\u00e9 \u4e2d")); // no keys for these
        GetDlgItemAs<QComboBox>(&dialog, IDC_PATIENT_GENDER)->setCurrentIndex(0);
        ClickButton(&dialog, IDOK);
    });
    RunPatientInfo();

    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(SameBytes(*stored, g_CurPatient));
    EXPECT_EQ(stored->id, 5);
    EXPECT_EQ(FieldText(stored->name), Letters(30));
    EXPECT_EQ(stored->gender, 0);
    EXPECT_EQ(stored->age, 77);
    EXPECT_EQ(stored->height, 181.0f);
    EXPECT_EQ(stored->weight, 90.0f);
    EXPECT_EQ(FieldText(stored->physician), QStringLiteral("Dr. Lind"));
    EXPECT_EQ(FieldText(stored->comments), QStringLiteral("\u00e9t\u00e9 \u4e2d"));
    EXPECT_EQ(stored->unitSystem, 1);
    EXPECT_EQ(g_IdState[4].infoStored, 1);
    EXPECT_EQ(std::count_if(g_IdState.begin(), g_IdState.end(), [](auto e) { return e.infoStored; }), 1);
    EXPECT_TRUE(view.Repainted());
    EXPECT_TRUE(messages.texts.isEmpty());

    QStringList shown;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        shown << GetDlgItemText(&dialog, IDC_PATIENT_NAME) << GetDlgItemText(&dialog, IDC_PATIENT_HEIGHT)
              << GetDlgItemText(&dialog, IDC_PATIENT_GENDER);
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(shown, QStringList({ Letters(30), "181", "male" }));
}

TEST_F(PatientFixture, SaveWithoutARecordingNumberWritesNothing)
{
    g_CurPatient.id = 128;
    WhenOpen<CPatientInfo>([](CPatientInfo& dialog) {
        TypeInto(Edit(&dialog, IDC_PATIENT_NAME), QStringLiteral("Kept in memory"));
        ClickButton(&dialog, IDOK);
    });
    RunPatientInfo();
    EXPECT_EQ(messages.texts, QStringList { kIdInvalid });
    for (int id : { 5, 128 })
        EXPECT_FALSE(StoredRecord(id)) << id;
    EXPECT_EQ(g_IdState[127].infoStored, 0);
    EXPECT_EQ(g_CurPatient.id, 0);
    EXPECT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Kept in memory"));
    EXPECT_FALSE(view.Repainted(300));
}

TEST_F(PatientFixture, AFailedWriteIsReportedAndLeavesTheIdUnmarked)
{
    struct Case {
        const char* what;
        bool removeKey;
        const char* reason;
    };
    const Case cases[] = {
        { "no patient key", true, "the key SOFTWARE\\tandrel\\patientinfo does not exist" },
        { "the disk takes no more", false, "disk I/O error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PatientRecord before = SampleRecordOfId(5);
        ASSERT_EQ(WritePatientRecord(4, before), 1);
        if (c.removeKey) {
            ASSERT_TRUE(platform::DeleteRegistryKey(platform::kPatientKey));
        }
        g_IdState = {};
        messages.texts.clear();
        view.Settle();
        WhenOpen<CPatientInfo>([](CPatientInfo& dialog) {
            TypeInto(Edit(&dialog, IDC_PATIENT_NAME), QStringLiteral("Not stored"));
            ClickButton(&dialog, IDOK);
        });
        {
            std::optional<FileSizeLimit> full;
            if (!c.removeKey)
                full.emplace();
            RunPatientInfo();
        }
        const QString expected = QStringLiteral("The patient information could not be stored in %1: %2.")
                                     .arg(SettingsStoreFile(), QString::fromLatin1(c.reason));
        EXPECT_EQ(messages.texts, QStringList { expected });
        EXPECT_EQ(g_IdState[4].infoStored, 0);
        EXPECT_EQ(FieldText(g_CurPatient.name), QStringLiteral("Not stored")) << "the shown record is kept";
        EXPECT_TRUE(view.Repainted());
        if (c.removeKey) {
            EXPECT_FALSE(platform::RegistryKeyExists(platform::kPatientKey)) << "the key was created";
            ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
        } else {
            const std::optional<PatientRecord> stored = StoredRecord(5);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(SameBytes(*stored, before)) << "the stored record is whole and unchanged";
        }
    }
}

TEST_F(PatientFixture, CancelRedrawsAndKeepsTheRecord)
{
    const PatientRecord before = g_CurPatient;
    WhenOpen<CPatientInfo>([](CPatientInfo& dialog) {
        TypeInto(Edit(&dialog, IDC_PATIENT_NAME), QStringLiteral("Changed"));
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_TRUE(SameBytes(g_CurPatient, before));
    EXPECT_FALSE(StoredRecord(5));
    EXPECT_EQ(g_IdState[4].infoStored, 0);
    EXPECT_TRUE(view.Repainted());
}

// Answers the delete question with the given button and every other box with OK.
struct DeleteAnswers {
    explicit DeleteAnswers(QMessageBox::StandardButton answer)
    {
        SetMessageBoxHook([this, answer](const QString& text, QMessageBox::StandardButtons buttons) {
            texts << text;
            if (text != kConfirmDelete)
                return QMessageBox::Ok;
            EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
            return answer;
        });
    }
    ~DeleteAnswers() { SetMessageBoxHook({}); }
    DeleteAnswers(const DeleteAnswers&) = delete;
    DeleteAnswers& operator=(const DeleteAnswers&) = delete;
    QStringList texts;
};

QStringList FieldTexts(QWidget* dialog)
{
    QStringList texts;
    for (int id : { IDC_PATIENT_ID, IDC_PATIENT_GENDER, IDC_PATIENT_AGE, IDC_PATIENT_NAME, IDC_PATIENT_HEIGHT,
             IDC_PATIENT_WEIGHT, IDC_PATIENT_PHYSICIAN, IDC_PATIENT_NOTE1, IDC_PATIENT_NOTE2,
             IDC_PATIENT_COMMENTS })
        texts << GetDlgItemText(dialog, id);
    return texts;
}

TEST_F(PatientFixture, AFailedDeleteIsReportedAndKeepsTheStoredRecord)
{
    const PatientRecord before = g_CurPatient;
    ASSERT_EQ(WritePatientRecord(4, before), 1);
    DeleteAnswers answers(QMessageBox::Ok);
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        {
            FileSizeLimit full;
            ClickButton(&dialog, IDC_DELETE_INFO);
        }
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(answers.texts,
        QStringList({ kConfirmDelete,
            QStringLiteral("The patient information could not be deleted from %1: disk I/O error.")
                .arg(SettingsStoreFile()) }));
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(SameBytes(*stored, before));
}

TEST_F(PatientFixture, DeleteEmptiesTheStoredRecordAndTheFieldsButStaysOpen)
{
    ASSERT_EQ(WritePatientRecord(4, g_CurPatient), 1);
    DeleteAnswers answers(QMessageBox::Ok);
    QStringList afterDelete;
    bool stillOpen = false;
    std::optional<PatientRecord> storedWhileOpen;
    bool repaintedWhileOpen = false;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        ClickButton(&dialog, IDC_DELETE_INFO);
        afterDelete = FieldTexts(&dialog);
        stillOpen = dialog.isVisible();
        storedWhileOpen = StoredRecord(5);
        repaintedWhileOpen = view.Repainted();
        ClickButton(&dialog, IDOK); // saves the emptied fields with the kept gender
    });
    RunPatientInfo();

    EXPECT_EQ(answers.texts, QStringList { kConfirmDelete });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(repaintedWhileOpen);
    EXPECT_EQ(afterDelete, QStringList({ "5", "female", "0", "", "0", "0", "", "", "", "" }));
    PatientRecord empty {};
    empty.id = 5;
    ASSERT_TRUE(storedWhileOpen);
    EXPECT_TRUE(SameBytes(*storedWhileOpen, empty));

    const std::optional<PatientRecord> saved = StoredRecord(5);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gender, 1);
    EXPECT_EQ(saved->age, 0);
    EXPECT_EQ(FieldText(saved->name), QString());
    EXPECT_EQ(g_IdState[4].infoStored, 1);
}

TEST_F(PatientFixture, DeleteThenCancelLeavesTheRecordEmpty)
{
    ASSERT_EQ(WritePatientRecord(4, g_CurPatient), 1);
    DeleteAnswers answers(QMessageBox::Ok);
    WhenOpen<CPatientInfo>([](CPatientInfo& dialog) {
        ClickButton(&dialog, IDC_DELETE_INFO);
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    PatientRecord empty {};
    empty.id = 5;
    EXPECT_TRUE(SameBytes(g_CurPatient, empty));
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(SameBytes(*stored, empty));
    EXPECT_EQ(g_IdState[4].infoStored, 0);
}

TEST_F(PatientFixture, DeleteAnsweredWithCancelChangesNothing)
{
    const PatientRecord before = g_CurPatient;
    ASSERT_EQ(WritePatientRecord(4, before), 1);
    DeleteAnswers answers(QMessageBox::Cancel);
    QStringList beforeTexts;
    QStringList afterTexts;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        beforeTexts = FieldTexts(&dialog);
        ClickButton(&dialog, IDC_DELETE_INFO);
        afterTexts = FieldTexts(&dialog);
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(answers.texts, QStringList { kConfirmDelete });
    EXPECT_EQ(afterTexts, beforeTexts);
    EXPECT_TRUE(SameBytes(g_CurPatient, before));
    const std::optional<PatientRecord> stored = StoredRecord(5);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(SameBytes(*stored, before));
}

TEST_F(PatientFixture, DeleteWithoutARecordingNumberWritesNothing)
{
    g_CurPatient.id = 0;
    DeleteAnswers answers(QMessageBox::Ok);
    QString nameAfter;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        ClickButton(&dialog, IDC_DELETE_INFO);
        nameAfter = GetDlgItemText(&dialog, IDC_PATIENT_NAME);
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(answers.texts, QStringList({ kConfirmDelete, kIdInvalid }));
    EXPECT_EQ(nameAfter, QStringLiteral("Ada Example"));
    EXPECT_FALSE(StoredRecord(1));
    PatientRecord empty {};
    EXPECT_TRUE(SameBytes(g_CurPatient, empty));
}

struct SaveCase {
    const char* name;
    int controlId;
    const char* typed;
    bool click; // Save Info clicked; otherwise the Enter key in the field
    const char* message; // nullptr: none, and the dialog saves
    const char* shownAfter;
};

class PatientSaveFromField : public PatientFixture, public testing::WithParamInterface<SaveCase> { };

TEST_P(PatientSaveFromField, SavesOnlyWhatTheFieldChecksAndTheNumbersAllow)
{
    const SaveCase& c = GetParam();
    FieldAfterKey after;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        after = TypeAndThen(dialog, c.controlId, QString::fromUtf8(c.typed), [&](QLineEdit* edit) {
            if (c.click)
                ClickButton(&dialog, IDOK);
            else
                QTest::keyClick(edit, Qt::Key_Return);
        });
        if (dialog.isVisible())
            ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();

    EXPECT_EQ(after.text, QString::fromUtf8(c.shownAfter));
    if (!c.message) {
        EXPECT_FALSE(after.dialogOpen);
        EXPECT_TRUE(messages.texts.isEmpty());
        EXPECT_TRUE(StoredRecord(5));
        return;
    }
    EXPECT_TRUE(after.dialogOpen);
    EXPECT_TRUE(after.focusBack);
    EXPECT_EQ(messages.texts, QStringList { QString::fromUtf8(c.message) });
    EXPECT_FALSE(StoredRecord(5));
}

INSTANTIATE_TEST_SUITE_P(CPatientInfo, PatientSaveFromField,
    testing::Values(SaveCase { "EnterSavesAName", IDC_PATIENT_NAME, "New name", false, nullptr, "New name" },
        SaveCase { "ClickSavesAName", IDC_PATIENT_NAME, "New name", true, nullptr, "New name" },
        SaveCase { "EnterCutsALongNameFirst", IDC_PATIENT_NAME, "abcdefghijklmnopqrstuvwxyzABCDE", false,
            "Field must be 30 or less characters in length!", "abcdefghijklmnopqrstuvwxyzABCD" },
        SaveCase { "EnterResetsAnAgeOutOfRangeFirst", IDC_PATIENT_AGE, "250", false,
            "scope : 0 - 200,Please ReInput", "0" },
        SaveCase { "ClickResetsAWeightOutOfRangeFirst", IDC_PATIENT_WEIGHT, "3000", true,
            "scope : 0 - 2203,Please ReInput", "0" },
        SaveCase { "EnterInAnEmptiedAge", IDC_PATIENT_AGE, "", false, "Enter a positive integer.", "" },
        SaveCase { "EnterInAnEmptiedHeight", IDC_PATIENT_HEIGHT, "", false, "Enter an integer.", "" },
        SaveCase { "ClickWithAnEmptiedWeight", IDC_PATIENT_WEIGHT, "", true, "Enter an integer.", "" }),
    CaseName());

struct ReturnCase {
    const char* name;
    int focusId; // the control that has the focus when Return goes down
    bool emptyAge; // the age field emptied behind the focus, so that reading the data stops there
    QStringList messages;
    bool saved; // Save Info stored the record
    bool deleted; // Delete Info emptied the stored record
};

class PatientReturnKey : public PatientFixture, public testing::WithParamInterface<ReturnCase> { };

// Return runs Save Info first wherever the focus is; a push button with the focus acts after it.
TEST_P(PatientReturnKey, RunsSaveInfoFirstThenWhatTheFocusedControlDoes)
{
    const ReturnCase& c = GetParam();
    DeleteAnswers answers(QMessageBox::Ok);
    bool openAfter = true;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        if (c.emptyAge)
            Edit(&dialog, IDC_PATIENT_AGE)->setText(QString());
        QWidget* focused = GetDlgItem(&dialog, c.focusId);
        ASSERT_NE(focused, nullptr);
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key_Return);
        openAfter = dialog.isVisible();
        if (openAfter)
            ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();

    EXPECT_EQ(answers.texts, c.messages);
    EXPECT_FALSE(openAfter);
    EXPECT_EQ(g_IdState[4].infoStored, c.saved ? 1 : 0);
    const std::optional<PatientRecord> stored = StoredRecord(5);
    EXPECT_EQ(stored.has_value(), c.saved || c.deleted);
    if (stored) {
        EXPECT_EQ(FieldText(stored->name), c.deleted ? QString() : QStringLiteral("Ada Example"));
    }
}

INSTANTIATE_TEST_SUITE_P(CPatientInfo, PatientReturnKey,
    testing::Values(ReturnCase { "OnSaveInfo", IDOK, false, {}, true, false },
        ReturnCase { "OnTheGenderList", IDC_PATIENT_GENDER, false, {}, true, false },
        ReturnCase { "OnDeleteInfo", IDC_DELETE_INFO, false, { kConfirmDelete }, true, true },
        ReturnCase { "OnCancel", IDCANCEL, false, {}, false, false },
        ReturnCase { "OnCancelWithAnEmptiedAge", IDCANCEL, true,
            { QStringLiteral("Enter a positive integer.") }, false, false }),
    CaseName());

TEST_F(PatientFixture, CancelWithAFieldOutOfRangeGivesNoMessage)
{
    WhenOpen<CPatientInfo>([](CPatientInfo& dialog) {
        TypeAndThen(dialog, IDC_PATIENT_AGE, QStringLiteral("999"),
            [&](QLineEdit*) { ClickButton(&dialog, IDCANCEL); });
    });
    RunPatientInfo();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
    EXPECT_FALSE(StoredRecord(5));
}

TEST_F(PatientFixture, TheFramesPatientInfoCommandRunsTheDialog)
{
    CMainFrame frame;
    frame.m_bNoData = 0;
    QString shownName;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        shownName = GetDlgItemText(&dialog, IDC_PATIENT_NAME);
        ClickButton(&dialog, IDOK);
    });
    frame.OnCommand(cmd::ID_PATIENT_INFO);
    EXPECT_EQ(shownName, QStringLiteral("Ada Example"));
    EXPECT_TRUE(StoredRecord(5));
}

TEST_F(PatientFixture, AMessageBoxTakingTheFocusGivesNoSecondMessage)
{
    // A real message box takes the focus from the field while it is shown.
    SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
        messages.texts << text;
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        return QMessageBox::Ok;
    });
    QString shown;
    WhenOpen<CPatientInfo>([&](CPatientInfo& dialog) {
        CEditEx* age = Edit(&dialog, IDC_PATIENT_AGE);
        TypeInto(age, QStringLiteral("999"));
        QTest::keyClick(age, Qt::Key_Tab);
        shown = age->text();
        ClickButton(&dialog, IDCANCEL);
    });
    RunPatientInfo();
    EXPECT_EQ(messages.texts, QStringList { kAgeRange });
    EXPECT_EQ(shown, QStringLiteral("0"));
}

} // namespace
