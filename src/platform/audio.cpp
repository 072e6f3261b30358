// Sound effects and music over SDL_mixer. Every sound keeps its file bytes, so that when the audio
// device goes away and comes back the sounds and the music are decoded again for the new device.
// Plain PCM WAV files are decoded on the picture workers: a stage loads its sounds in one frame, and
// the first play of a sound waits for its own decoding.
#include "platform/audio.h"

#include "platform/archive.h"
#include "platform/handle_table.h"
#include "platform/headless.h"
#include "platform/platform_sdl.h"

#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MinChannels = 16;
// Decoded sounds no handle uses any more are kept up to this many bytes: every stage load deletes
// and loads the same sounds again.
constexpr size_t KeptSoundBytes = 8u << 20;

struct SoundSlot {
    std::string path;
    uint64_t stamp; // the archive's stamp of the file, 0 for a loose file
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk;
    DecodeJob* job;            // still decoding bytes into chunk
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
    HandleTable<SoundSlot> sounds;
    std::vector<uint8_t> musicBytes;
    Mix_Music* music;
    std::string musicPath;
    int volume = 255; // of the music now playing
    std::vector<KeptSound> kept;
    size_t keptBytes;
    uint64_t keepClock;
};
AudioState audio;

SoundSlot* soundOf(int handle) {
    return handleItem(audio.sounds, handle);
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

// On a worker: the same decoding as decode(), from bytes that stay put while the job lives. The
// mixer's device format, which the decoding converts to, does not change while a job runs.
void* decodeOnWorker(const uint8_t* data, size_t size) {
    SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
    if (!stream) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    return chunk;
}

uint32_t littleEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// A RIFF WAVE file of 8- or 16-bit PCM whose format and sample chunks are whole: such a file decodes
// (the decoding is left to the workers). Anything else is decoded at once, so that a file that is no
// sound still gives no handle.
bool plainWave(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    uint32_t blockAlign = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = littleEndian(b, at + 4, 4);
        const size_t body = at + 8;
        if (size > b.size() - body) return false;
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            if (size < 16) return false;
            const uint32_t tag = littleEndian(b, body, 2), channels = littleEndian(b, body + 2, 2);
            const uint32_t rate = littleEndian(b, body + 4, 4), bits = littleEndian(b, body + 14, 2);
            blockAlign = littleEndian(b, body + 12, 2);
            if (tag != 1 || channels < 1 || channels > 2 || rate < 1000 || rate > 192000 ||
                (bits != 8 && bits != 16) || blockAlign != channels * bits / 8)
                return false;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            return blockAlign != 0 && size > 0 && size % blockAlign == 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// The sound's decoding, waited for when a worker still has it.
Mix_Chunk* readyChunk(SoundSlot& s) {
    if (s.job) {
        s.chunk = static_cast<Mix_Chunk*>(finishDecodeOther(s.job));
        s.job = nullptr;
    }
    return s.chunk;
}

// Ends the sound's decoding: dropped when no worker has begun it, else its result is taken.
void endDecoding(SoundSlot& s) {
    if (!s.job) return;
    s.chunk = static_cast<Mix_Chunk*>(cancelDecodeOther(s.job));
    s.job = nullptr;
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
    for (const auto& slot : audio.sounds.slots)
        if (slot.used) wanted += int(slot.item.channels.size());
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
    // SDL picks its sample converters on the first conversion it builds, without a lock: build one
    // here, before any worker decodes, or a worker may find them not chosen yet and fail a sound.
    int rate = 0, channels = 0;
    Uint16 format = 0;
    SDL_AudioCVT warmUp;
    if (Mix_QuerySpec(&rate, &format, &channels))
        SDL_BuildAudioCVT(&warmUp, AUDIO_U8, 1, 22050, format, Uint8(channels), rate);
    audio.channels = Mix_AllocateChannels(MinChannels);
    ensureChannels();
    for (auto& slot : audio.sounds.slots) {
        if (!slot.used) continue;
        slot.item.chunk = decode(slot.item.bytes);
        for (int& c : slot.item.channels)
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
    for (auto& slot : audio.sounds.slots) {
        SoundSlot& s = slot.item;
        endDecoding(s);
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
    audio.sounds.slots.clear();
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
    bool onWorker = false;
    if (!chunk) {
        if (!readAsset(assetPath, bytes) || bytes.empty()) return 0;
        std::vector<uint8_t> same;
        chunk = takeKept(path, stamp, &bytes, same);
        onWorker = !chunk && audio.deviceOpen && plainWave(bytes);
        if (!chunk && !onWorker) chunk = decode(bytes);
    }
    if (audio.deviceOpen && !chunk && !onWorker) return 0; // not a sound file
    SoundSlot* s = nullptr;
    int handle = addHandle(audio.sounds, &s);
    if (!handle) {
        if (chunk) Mix_FreeChunk(chunk);
        return 0;
    }
    s->path = path;
    s->stamp = stamp;
    s->bytes = std::move(bytes); // the vector's buffer stays where it is while the slot lives
    s->chunk = chunk;
    s->job = onWorker ? startDecodeOther(s->bytes.data(), s->bytes.size(), decodeOnWorker) : nullptr;
    s->next = 0;
    s->channels.assign(size_t(buffers < 1 ? 1 : buffers), -1);
    ensureChannels();
    return handle;
}

void deleteSound(int sound) {
    SoundSlot* s = soundOf(sound);
    if (!s) return;
    endDecoding(*s);
    if (s->chunk) {
        stopSound(sound);
        // As Mix_FreeChunk would: nothing plays the decoding any more. It is kept for a later load.
        for (int c = 0; c < audio.channels; ++c)
            if (Mix_Playing(c) && Mix_GetChunk(c) == s->chunk) Mix_HaltChannel(c);
        audio.kept.push_back(KeptSound{s->path, s->stamp, std::move(s->bytes), s->chunk, ++audio.keepClock});
        audio.keptBytes += s->chunk->alen;
        dropKept(KeptSoundBytes);
    }
    removeHandle(audio.sounds, sound);
}

void playSound(int sound) {
    SoundSlot* s = soundOf(sound);
    if (!s || !readyChunk(*s)) return;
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
    // A fade or a pause turned down the track before; a new one starts at full volume, also when
    // its file is missing, so that the track after it is not left at an old volume either.
    audio.volume = 255;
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
