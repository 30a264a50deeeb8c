#include "app/patient_store.h"

#include "app/settings_store.h"
#include "platform/registry.h"

#include <bit>
#include <cstring>
#include <string>

// The record's memory image is its registry value, which is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint32_t kRecordBytes = sizeof(PatientRecord);

std::string ValueName(int index)
{
    return std::to_string(index);
}

} // namespace

int ReadPatientRecord(int index, PatientRecord& record)
{
    const auto key = platform::RegistryKey::Open(platform::kPatientKey);
    if (!key)
        return 0;
    // A short value must not leave bytes of another patient's record behind it.
    unsigned char bytes[kRecordBytes] = {};
    std::uint32_t size = kRecordBytes;
    if (!key->QueryValue(ValueName(index), bytes, &size))
        return 0;
    std::memcpy(&record, bytes, kRecordBytes);
    return 1;
}

int WritePatientRecord(int index, const PatientRecord& record)
{
    const auto key = platform::RegistryKey::Open(platform::kPatientKey);
    if (!key)
        return 0;
    return key->SetValue(ValueName(index), platform::RegType::Binary, &record, kRecordBytes) ? 1 : 0;
}

bool TakeStoredPatientRecord(int index)
{
    if (ReadPatientRecord(index, g_CurPatient)) {
        if (g_CurPatient.id == 0)
            g_CurPatient.id = index + 1;
        return true;
    }
    g_CurPatient = PatientRecord {};
    g_CurPatient.id = index + 1;
    return false;
}

QString PatientStoreFailureText(const char* text)
{
    return QString::fromLatin1(text).arg(SettingsStoreFile(), SettingsStoreFailure());
}
