// Test recordings in the current-recording store.
#pragma once

#include "app/records.h"

#include <functional>
#include <utility>

// Sample i of the test recordings: 2011/12/12 from 23:00:00 on, one second apart.
SampleRecord TestSample(int index, int spo2, int pulseRate);

// Fills the current recording with count samples; values(i) gives SpO2 and pulse rate.
void LoadRecording(int count, const std::function<std::pair<int, int>(int)>& values);
void LoadConstantRecording(int count, int spo2, int pulseRate);
