// Writes small PNG pictures for the drawing tests: plain colour blocks the platform loads like art.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// pixels are 0xAARRGGBB, row by row.
void writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
// A picture of one colour.
void writeSolidPng(const std::string& path, int width, int height, uint32_t argb);
