// The save file "KorinSave.dat" in the working directory: loading and storing the record.
#pragma once
#include "base/save_data.h"

constexpr const char* SaveFileName = "KorinSave.dat";

// The record of a first start.
SaveData defaultSave();

// Reads "KorinSave.dat" from the working directory; defaults when it cannot be opened.
// A short file fills the words it holds and keeps the defaults for the rest.
void loadSave(SaveData& save);
// Writes the record; when the file cannot be opened for writing nothing is stored.
void storeSave(const SaveData& save);
