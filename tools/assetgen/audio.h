// Synthesised sound effects (WAV) and the music: a small sequencer of our own, encoded as MP3 with LAME.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int audioRate = 44100;

// The mono samples (-1..1) of a sound effect by its file name; empty for an unknown name.
std::vector<float> synthesiseEffect(const std::string& name);
// A 44.1 kHz 16-bit mono WAV file image.
std::vector<uint8_t> encodeWav(const std::vector<float>& samples);

// One loop of a music track as interleaved stereo samples (-1..1); empty for an unknown name.
// The loop's end runs straight into its start (note tails wrap round), so it repeats without a click.
std::vector<float> composeTrack(const std::string& name);
// MP3 (CBR with a LAME info frame, so decoders trim the encoder's delay and padding). False on failure.
// The game's tracks are 128 kbit/s; the browser build's download takes them smaller.
constexpr int MusicKbps = 128;
bool encodeMp3(const std::vector<float>& stereo, int kbps, std::vector<uint8_t>& out, std::string& error);
