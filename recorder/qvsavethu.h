#pragma once
// The measurement recorder: hands the buffered measurements to a writer thread.

// Starts a writer for the buffered measurements (nothing when the buffer is empty).
void SaveMeasurements();
// Waits (bounded) for running writers to finish; used at exit.
void WaitForWriters(int timeoutMs);
