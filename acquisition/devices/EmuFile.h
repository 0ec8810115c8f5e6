#pragma once
// "device.emu" in the program folder: what the ECG device object read from its driver, as
// 8-byte records (Values[0] and Values[1] of each frame, little-endian floats, no header),
// and its paced replay. The file and the replay state are program-wide: one device at a time.
#include "acquisition/devices/DeviceFrame.h"

#include <QString>

namespace pulvex {

QString EmuFileName(); // AppDir + "device.emu"

// Closes the file if open; for replay opens it read-only, for recording creates it anew,
// shared with nobody. True when the file is open.
bool OpenEmuFile(bool ForReplay);
// Appends the frame's first 8 bytes when the file is open. Records wait in memory
// until FlushEmuFile (the device calls it when a read tick has taken every frame, so
// a crash loses at most that tick), until the buffer is full, or CloseEmuFile.
void WriteEmuFrame(const TDataFrame& frame);
// Writes the waiting records; a record the disk took only part of is cut off again,
// so the file always ends on a whole record. False when a write failed.
bool FlushEmuFile();
// The next 8-byte record, from the start again after the last one. False, and the buffer
// untouched, when the file is not open or holds no whole record.
bool ReadEmuFrame(void* buffer);
void CloseEmuFile(); // flushes first
bool IsEmuFileOpen();

// The ECG replay: opens "device.emu" for replay and starts the clock.
void StartEmuReplay();
// The next sample when one is due at `frequency` Hz since StartEmuReplay; a missing or empty
// file replays 0 for every sample.
bool NextEmuReplaySample(int frequency, float& sample);

} // namespace pulvex
