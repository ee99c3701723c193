/*
 * Defines the one shared set of settings, counters, log and entry buffer, with the values they
 * hold before start-up.
 */
#include "scanner/scan_state.h"

int32_t FilesChecked = 0;
int32_t SuspiciousFiles = 0;
int32_t FilesCleaned = 0;
double TotalBytes = 1.0;
double ScanTime = 0.0;

bool DeleteFiles = false;
bool AllFiles = false;
bool Logging = false;
bool LogAll = false;
bool Heur = false;

TextWriter LogFile;
PKommandoZeile CommandLine = nullptr;

bool IsDosProgram = false;
einkilo EntryBuf;

void CloseLog() { LogFile.Close(); }
