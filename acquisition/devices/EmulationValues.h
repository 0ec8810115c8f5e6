#pragma once
// The pulse oximeter's replay and recording files in the program folder: "emulation.txt"
// (one value per line, "." as decimal separator) is replayed in preference to "emulation.dat"
// (a .bfd signal file, its records' values); "emulation_w.txt" receives the recorded raw
// samples. The replay state is program-wide: one device at a time.
#include <QString>

namespace pulvex {

QString EmulationTextFileName();  // AppDir + "emulation.txt"
QString EmulationDataFileName();  // AppDir + "emulation.dat"
QString EmulationWriteFileName(); // AppDir + "emulation_w.txt"

// Starts the replay clock at index 0 and loads the values to replay.
void StartEmulationReplay();
// The next value when one is due at `frequency` Hz since StartEmulationReplay; 0 for every
// sample when there is nothing to replay.
bool NextEmulationReplayValue(int frequency, float& value);
// The value at the replay index, wrapping at the end of the data; 0 without data.
float NextEmulationValue();
// Releases what StartEmulationReplay loaded.
void StopEmulationReplay();

// Appends one value line to "emulation_w.txt", which the first value of a recording creates.
void WriteEmulationValue(float value);
// Ends the recording; the next value starts a new file.
void CloseEmulationWrite();

} // namespace pulvex
