// Sound effects and the one looping music track, over SDL_mixer. Silent when no device opens.
#pragma once
#include <cstdint>

// A sound made with `buffers` playback buffers sounds up to that many times at once.
int loadSound(const char* assetPath, int buffers);
void deleteSound(int sound);
// Deletes the sound and empties the handle.
inline void releaseSound(int32_t& sound) {
    deleteSound(sound);
    sound = 0;
}
// Plays from its start on the next buffer.
void playSound(int sound);
void stopSound(int sound);
bool soundPlaying(int sound);

// Starts a music file (asset path) looping at volume 255; replaces any music playing.
void playMusic(const char* assetPath);
void stopMusic();
// 0..255, for the music now playing only: the next track starts at 255 again.
void setMusicVolume(int volume);
int musicVolume();
// The path of the music last started, empty when none (tests and the headless runner).
const char* currentMusic();
