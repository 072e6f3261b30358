// Sound effects and music over SDL_mixer. Every sound keeps its file bytes, so that when the audio
// device goes away and comes back the sounds and the music are decoded again for the new device.
#include "platform/audio.h"

#include "platform/archive.h"
#include "platform/headless.h"
#include "platform/platform_sdl.h"

#include <SDL_mixer.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int MinChannels = 16;
constexpr int HandleIndexBits = 20;
// Decoded sounds no handle uses any more are kept up to this many bytes: every stage load deletes
// and loads the same sounds again.
constexpr size_t KeptSoundBytes = 8u << 20;

struct SoundSlot {
    bool used;
    uint32_t generation;
    std::string path;
    uint64_t stamp; // the archive's stamp of the file, 0 for a loose file
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk;
    int next;                  // the buffer the next play takes
    std::vector<int> channels; // mixer channel of each buffer, -1 when it never played
};

// A deleted sound's decoding, silent and unused, for the next load of the same file.
struct KeptSound {
    std::string path;
    uint64_t stamp;
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk;
    uint64_t keptAt;
};

struct AudioState {
    bool sdlAudio;   // the SDL audio subsystem is up
    bool deviceOpen; // the mixer has a device
    int channels;
    std::vector<SoundSlot> sounds;
    std::vector<uint8_t> musicBytes;
    Mix_Music* music;
    std::string musicPath;
    int volume = 255;
    std::vector<KeptSound> kept;
    size_t keptBytes;
    uint64_t keepClock;
};
AudioState audio;

SoundSlot* soundOf(int handle) {
    if (handle <= 0) return nullptr;
    uint32_t index = uint32_t(handle) & ((1u << HandleIndexBits) - 1);
    uint32_t generation = uint32_t(handle) >> HandleIndexBits;
    if (index == 0 || index > audio.sounds.size()) return nullptr;
    SoundSlot& s = audio.sounds[index - 1];
    return s.used && s.generation == generation ? &s : nullptr;
}

Mix_Chunk* decode(const std::vector<uint8_t>& bytes) {
    if (!audio.deviceOpen || bytes.empty()) return nullptr;
    // Closed here rather than by SDL_mixer, which leaks the stream when it cannot make out the format.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!stream) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    return chunk;
}

void dropKept(size_t budget) {
    while (audio.keptBytes > budget && !audio.kept.empty()) {
        size_t oldest = 0;
        for (size_t i = 1; i < audio.kept.size(); ++i)
            if (audio.kept[i].keptAt < audio.kept[oldest].keptAt) oldest = i;
        audio.keptBytes -= audio.kept[oldest].chunk->alen;
        Mix_FreeChunk(audio.kept[oldest].chunk);
        audio.kept.erase(audio.kept.begin() + long(oldest));
    }
}

// A kept decoding of the same file (the same stamp, or the same bytes), taken out of the kept list.
Mix_Chunk* takeKept(const std::string& path, uint64_t stamp, const std::vector<uint8_t>* bytes,
                    std::vector<uint8_t>& keptBytes) {
    for (size_t i = 0; i < audio.kept.size(); ++i) {
        KeptSound& k = audio.kept[i];
        if (k.path != path || (stamp != 0 ? k.stamp != stamp : !bytes || k.bytes != *bytes)) continue;
        Mix_Chunk* chunk = k.chunk;
        keptBytes = std::move(k.bytes);
        audio.keptBytes -= chunk->alen;
        audio.kept.erase(audio.kept.begin() + long(i));
        return chunk;
    }
    return nullptr;
}

void ensureChannels() {
    int wanted = MinChannels;
    for (const SoundSlot& s : audio.sounds)
        if (s.used) wanted += int(s.channels.size());
    if (audio.deviceOpen && wanted > audio.channels) audio.channels = Mix_AllocateChannels(wanted);
}

void applyVolume() {
    if (audio.deviceOpen) Mix_VolumeMusic(audio.volume * MIX_MAX_VOLUME / 255);
}

void startMusicPlayback() {
    if (!audio.deviceOpen || audio.musicBytes.empty()) return;
    audio.music =
        Mix_LoadMUS_RW(SDL_RWFromConstMem(audio.musicBytes.data(), int(audio.musicBytes.size())), 1);
    if (!audio.music) {
        std::fprintf(stderr, "platform: cannot play %s: %s\n", audio.musicPath.c_str(), Mix_GetError());
        return;
    }
    applyVolume();
    Mix_PlayMusic(audio.music, -1);
}

void freeMusic() {
    if (audio.music) {
        Mix_HaltMusic();
        Mix_FreeMusic(audio.music);
        audio.music = nullptr;
    }
}

bool openDevice() {
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return false;
    audio.deviceOpen = true;
    audio.channels = Mix_AllocateChannels(MinChannels);
    ensureChannels();
    for (SoundSlot& s : audio.sounds) {
        if (!s.used) continue;
        s.chunk = decode(s.bytes);
        for (int& c : s.channels)
            c = -1;
    }
    startMusicPlayback();
    return true;
}

void closeDevice() {
    if (!audio.deviceOpen) return;
    // Decodings are made for the device; another device decodes afresh.
    dropKept(0);
    freeMusic();
    Mix_HaltChannel(-1);
    for (SoundSlot& s : audio.sounds) {
        if (s.chunk) Mix_FreeChunk(s.chunk);
        s.chunk = nullptr;
    }
    Mix_CloseAudio();
    audio.deviceOpen = false;
    audio.channels = 0;
}

bool bufferPlaying(const SoundSlot& s, int channel) {
    return channel >= 0 && channel < audio.channels && Mix_Playing(channel) &&
           Mix_GetChunk(channel) == s.chunk;
}

} // namespace

void startAudio() {
    // Headless runs make no sound; SDL's dummy driver still runs the mixer so sounds play and end.
    if (headlessActive()) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "platform: no audio, running silently: %s\n", SDL_GetError());
        return;
    }
    audio.sdlAudio = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (!openDevice())
        std::fprintf(stderr, "platform: no audio device, running silently: %s\n", Mix_GetError());
}

void stopAudio() {
    closeDevice();
    audio.sounds.clear();
    audio.kept.clear();
    audio.keptBytes = 0;
    audio.musicBytes.clear();
    audio.musicPath.clear();
    if (audio.sdlAudio) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audio.sdlAudio = false;
}

void handleAudioEvent(const SDL_Event& event) {
    if (!audio.sdlAudio) return;
    if (event.type == SDL_AUDIODEVICEREMOVED && !event.adevice.iscapture && audio.deviceOpen) {
        // Only an opened device reports its removal, and the mixer's is the only one we open.
        closeDevice();
        if (!openDevice()) std::fprintf(stderr, "platform: audio device lost, running silently\n");
    } else if (event.type == SDL_AUDIODEVICEADDED && !event.adevice.iscapture && !audio.deviceOpen) {
        openDevice();
    }
}

void pauseAudio(bool paused) {
    if (!audio.deviceOpen) return;
    if (paused) {
        Mix_PauseMusic();
        Mix_Pause(-1);
    } else {
        Mix_ResumeMusic();
        Mix_Resume(-1);
    }
}

void dropSoundCache() {
    dropKept(0);
}

int loadSound(const char* assetPath, int buffers) {
    if (!audio.sdlAudio || !assetPath) return 0;
    const std::string path = assetPath;
    const uint64_t stamp = assetStamp(assetPath);
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk = stamp != 0 ? takeKept(path, stamp, nullptr, bytes) : nullptr;
    if (!chunk) {
        if (!readAsset(assetPath, bytes) || bytes.empty()) return 0;
        std::vector<uint8_t> same;
        chunk = takeKept(path, stamp, &bytes, same);
        if (!chunk) chunk = decode(bytes);
    }
    if (audio.deviceOpen && !chunk) return 0; // not a sound file
    size_t index = 0;
    while (index < audio.sounds.size() && audio.sounds[index].used)
        ++index;
    if (index == audio.sounds.size()) {
        if (index + 1 >= (1u << HandleIndexBits)) {
            if (chunk) Mix_FreeChunk(chunk);
            return 0;
        }
        audio.sounds.emplace_back();
    }
    SoundSlot& s = audio.sounds[index];
    s.used = true;
    s.generation = (s.generation + 1) & ((1u << (31 - HandleIndexBits)) - 1);
    if (s.generation == 0) s.generation = 1;
    s.path = path;
    s.stamp = stamp;
    s.bytes = std::move(bytes);
    s.chunk = chunk;
    s.next = 0;
    s.channels.assign(size_t(buffers < 1 ? 1 : buffers), -1);
    ensureChannels();
    return int((s.generation << HandleIndexBits) | uint32_t(index + 1));
}

void deleteSound(int sound) {
    SoundSlot* s = soundOf(sound);
    if (!s) return;
    if (s->chunk) {
        stopSound(sound);
        // As Mix_FreeChunk would: nothing plays the decoding any more. It is kept for a later load.
        for (int c = 0; c < audio.channels; ++c)
            if (Mix_Playing(c) && Mix_GetChunk(c) == s->chunk) Mix_HaltChannel(c);
        audio.kept.push_back(KeptSound{s->path, s->stamp, std::move(s->bytes), s->chunk, ++audio.keepClock});
        audio.keptBytes += s->chunk->alen;
        dropKept(KeptSoundBytes);
    }
    s->chunk = nullptr;
    s->used = false;
    s->bytes.clear();
    s->channels.clear();
}

void playSound(int sound) {
    SoundSlot* s = soundOf(sound);
    if (!s || !s->chunk) return;
    int buffer = s->next;
    s->next = (s->next + 1) % int(s->channels.size());
    int channel = s->channels[buffer];
    // The buffer still sounding is started again from its beginning; otherwise any free channel.
    int played = Mix_PlayChannel(bufferPlaying(*s, channel) ? channel : -1, s->chunk, 0);
    if (played < 0) return;
    for (int& c : s->channels)
        if (c == played) c = -1;
    s->channels[buffer] = played;
}

void stopSound(int sound) {
    SoundSlot* s = soundOf(sound);
    if (!s || !s->chunk) return;
    for (int& c : s->channels) {
        if (bufferPlaying(*s, c)) Mix_HaltChannel(c);
        c = -1;
    }
}

bool soundPlaying(int sound) {
    SoundSlot* s = soundOf(sound);
    if (!s || !s->chunk) return false;
    for (int c : s->channels)
        if (bufferPlaying(*s, c)) return true;
    return false;
}

void playMusic(const char* assetPath) {
    stopMusic();
    if (!assetPath || !*assetPath) return;
    // The path is kept even when the file is missing: it is what the game asked for.
    audio.musicPath = assetPath;
    if (!readAsset(assetPath, audio.musicBytes)) {
        audio.musicBytes.clear();
        return;
    }
    startMusicPlayback();
}

void stopMusic() {
    freeMusic();
    audio.musicBytes.clear();
    audio.musicPath.clear();
}

void setMusicVolume(int volume) {
    audio.volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    applyVolume();
}

int musicVolume() {
    return audio.volume;
}

const char* currentMusic() {
    return audio.musicPath.c_str();
}
