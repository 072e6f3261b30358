// The asset archive: "tpabj\x" is entry x of tpabj.dat (an encrypted ZIP) in the working directory,
// or of the folder tpabj/ when no archive is there.
#pragma once
#include <cstdint>
#include <vector>

// The key the archive was packed with (9 ASCII letters and digits); the build setting is the default.
// nullptr goes back to the default. Changing the key closes the open archive.
void setArchiveKey(const char* key);
const char* defaultArchiveKey();
// Uses this archive file instead of tpabj.dat in the working directory (headless --archive).
// nullptr or "" goes back to tpabj.dat. Changing the path closes the open archive.
void setArchivePath(const char* path);
// Forgets the open archive, so the next read opens it again (after the working directory changed).
void closeArchive();

// Reads a whole asset by its game path ("tpabj\block.png"). False (and out empty) when it is missing
// or damaged, or when the path would leave the tpabj folder. A damaged or locked tpabj.dat gives no
// assets at all; only when there is no tpabj.dat is the folder tpabj/ read instead.
bool readAsset(const char* assetPath, std::vector<uint8_t>& out);

// A stamp of the asset's content as the open archive holds it: the same non-zero stamp means the same
// bytes, so a cache can know a file again without reading it. 0 when the asset is missing or read from
// the tpabj folder (whose files can change at any time).
uint64_t assetStamp(const char* assetPath);
