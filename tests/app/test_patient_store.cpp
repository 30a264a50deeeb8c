#include "../platform/support_config_dir.h"
#include "app/patient_store.h"
#include "platform/registry.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

PatientRecord FilledRecord()
{
    PatientRecord record {};
    record.id = 0x01020304;
    SetFieldText(
        record.name, QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00e9\u4e2d12")); // 30 units, no room for a zero
    record.gender = 1;
    record.age = 47;
    record.height = 165.5f;
    record.weight = 68.25f;
    SetFieldText(record.physician, "Dr. Marchand");
    SetFieldText(record.note1, "note one");
    SetFieldText(record.note2, "note two");
    SetFieldText(record.comments, "comments");
    record.unitSystem = 1;
    return record;
}

Bytes StoredBytes(const char* name, platform::RegType* type = nullptr)
{
    auto key = platform::RegistryKey::Open(platform::kPatientKey);
    Bytes bytes(1024);
    std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    if (!key || !key->QueryValue(name, bytes.data(), &size, type))
        return {};
    bytes.resize(size);
    return bytes;
}

std::uint32_t LittleEndian32(const Bytes& bytes, std::size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16
        | std::uint32_t(bytes[offset + 3]) << 24;
}

QString Utf16Le(const Bytes& bytes, std::size_t offset, std::size_t units)
{
    QString text;
    for (std::size_t i = 0; i < units; ++i)
        text += QChar(char16_t(bytes[offset + 2 * i] | bytes[offset + 2 * i + 1] << 8));
    return text;
}

bool SameBytes(const PatientRecord& a, const PatientRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class PatientStore : public FreshConfigDir {
protected:
    void SetUp() override
    {
        FreshConfigDir::SetUp();
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
    }

    void StoreRaw(const char* name, const Bytes& bytes)
    {
        auto key = platform::RegistryKey::Open(platform::kPatientKey);
        ASSERT_TRUE(key && key->SetValue(name, platform::RegType::Binary, bytes.data(), bytes.size()));
    }
};

TEST_F(PatientStore, ValueIsTheRecordByteForByte)
{
    const PatientRecord record = FilledRecord();
    ASSERT_EQ(WritePatientRecord(4, record), 1);

    platform::RegType type = platform::RegType::None;
    const Bytes bytes = StoredBytes("4", &type);
    ASSERT_EQ(bytes.size(), 544u);
    EXPECT_EQ(type, platform::RegType::Binary);
    EXPECT_EQ(LittleEndian32(bytes, 0), 0x01020304u);
    EXPECT_EQ(Utf16Le(bytes, 4, 30), QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00e9\u4e2d12"));
    EXPECT_EQ(LittleEndian32(bytes, 64), 1u);
    EXPECT_EQ(LittleEndian32(bytes, 68), 47u);
    EXPECT_EQ(LittleEndian32(bytes, 72), std::bit_cast<std::uint32_t>(165.5f));
    EXPECT_EQ(LittleEndian32(bytes, 76), std::bit_cast<std::uint32_t>(68.25f));
    EXPECT_EQ(Utf16Le(bytes, 80, 13), QString("Dr. Marchand") + QChar(0));
    EXPECT_EQ(Utf16Le(bytes, 160, 9), QString("note one") + QChar(0));
    EXPECT_EQ(Utf16Le(bytes, 260, 9), QString("note two") + QChar(0));
    EXPECT_EQ(Utf16Le(bytes, 360, 9), QString("comments") + QChar(0));
    EXPECT_EQ(LittleEndian32(bytes, 540), 1u);

    PatientRecord read {};
    ASSERT_EQ(ReadPatientRecord(4, read), 1);
    EXPECT_TRUE(SameBytes(read, record));
    EXPECT_EQ(FieldText(read.name).size(), 30);
}

TEST_F(PatientStore, ValuesAreNamedByTheDecimalIndex)
{
    PatientRecord record {};
    for (int index : { 0, 9, 127 }) {
        record.id = index + 1;
        ASSERT_EQ(WritePatientRecord(index, record), 1);
    }
    EXPECT_EQ(StoredBytes("0").size(), 544u);
    EXPECT_EQ(StoredBytes("127").size(), 544u);
    EXPECT_TRUE(StoredBytes("09").empty());
    ASSERT_EQ(ReadPatientRecord(9, record), 1);
    EXPECT_EQ(record.id, 10);
}

TEST_F(PatientStore, FailedReadsLeaveTheRecordAlone)
{
    StoreRaw("3", Bytes(545, 0x11));
    const PatientRecord before = FilledRecord();
    for (int index : { 2, 3 }) { // missing, too long
        PatientRecord record = before;
        EXPECT_EQ(ReadPatientRecord(index, record), 0) << index;
        EXPECT_TRUE(SameBytes(record, before)) << index;
    }
    ASSERT_TRUE(platform::DeleteRegistryKey(platform::kPatientKey));
    PatientRecord record = before;
    EXPECT_EQ(ReadPatientRecord(3, record), 0);
    EXPECT_EQ(WritePatientRecord(3, record), 0);
    EXPECT_TRUE(SameBytes(record, before));
    EXPECT_FALSE(platform::RegistryKeyExists(platform::kPatientKey));
}

TEST_F(PatientStore, ShortValueZerosTheRestOfTheRecord)
{
    StoreRaw("5", { 0x06, 0x00, 0x00, 0x00, 'J', 0x00, 'o', 0x00 });
    PatientRecord record = FilledRecord();
    ASSERT_EQ(ReadPatientRecord(5, record), 1);
    EXPECT_EQ(record.id, 6);
    EXPECT_EQ(FieldText(record.name), QString("Jo"));
    EXPECT_EQ(record.age, 0);
    EXPECT_EQ(FieldText(record.comments), QString());
    EXPECT_EQ(record.unitSystem, 0);
}
