// The play session: its creation and release, the order in which a run visits its stages, and the
// accounting when a stage ends. The result screen, pause and the HUD are in results.cpp and
// pause_hud.cpp, the replay files in replay_log.cpp.
#include "session/play_session.h"

#include <algorithm>

#include "input/input_types.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "scenery/scenery_layers.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"
#include "stage/stage_frame.h"
#include "stage/stage_map.h"

namespace {

// How a row of the set-run table chooses its stage.
enum class Pick : uint8_t {
    Cursor, // the cursor itself
    Fixed,  // the stage in `lo`
    Random, // drawn from lo..hi without repeats; a swap group moves the other kind's stages
    ByKind, // cursor + lo with the remote, cursor + hi with keyboard or joypad
};

struct CursorRow {
    int16_t first, last; // cursor values of the row
    Pick pick;
    int16_t lo, hi;
    int16_t remoteGroup; // first remote-only stage of the swap group, 0 for none
    int16_t groupWidth;  // the keyboard group follows the remote group directly
    bool clearDrawn;     // drawnStages starts afresh
};

// Every set's run: the cursor starts at the set's first stage and rises by one per stage.
constexpr CursorRow cursorTable[] = {
    {0, 6, Pick::Cursor, 0, 0, 0, 0, false},           // set 0 in order
    {7, 7, Pick::Fixed, 7, 0, 0, 0, true},             // last stage 7
    {8, 14, Pick::Cursor, 0, 0, 0, 0, false},          // set 1 in order
    {15, 23, Pick::Random, 15, 33, 0, 0, false},       // set 2
    {24, 24, Pick::Fixed, 34, 0, 0, 0, true},          // last stage 34
    {25, 43, Pick::Random, 35, 53, 0, 0, false},       // set 3
    {44, 44, Pick::Fixed, 54, 0, 0, 0, true},          // last stage 54
    {45, 63, Pick::Random, 55, 73, 68, 3, false},      // set 4: 68..70 remote, 71..73 keyboard
    {64, 64, Pick::Fixed, 74, 0, 0, 0, true},          // last stage 74
    {65, 83, Pick::Random, 75, 93, 88, 3, false},      // set 5: 88..90 remote, 91..93 keyboard
    {84, 84, Pick::Fixed, 94, 0, 0, 0, true},          // last stage 94
    {85, 103, Pick::Random, 95, 123, 114, 5, false},   // set 6: 114..118 remote, 119..123 keyboard
    {104, 104, Pick::Fixed, 124, 0, 0, 0, true},       // last stage 124
    {105, 133, Pick::Random, 125, 143, 0, 0, false},   // set 7
    {134, 134, Pick::Fixed, 144, 0, 0, 0, true},       // fixed stage 144 before the four
    {135, 138, Pick::Random, 145, 152, 145, 4, false}, // the four stages of the player's kind
    {139, 139, Pick::ByKind, 14, 15, 0, 0, true},      // 153 remote, 154 keyboard
    {140, 169, Pick::Random, 155, 180, 0, 0, false},   // set 8
    {170, 173, Pick::ByKind, 11, 15, 0, 0, false},     // 181..184 remote, 185..188 keyboard
    {174, 174, Pick::Fixed, 189, 0, 0, 0, false},      // last stage 189
    {175, 199, Pick::Cursor, 0, 0, 0, 0, false},       // set 9 in order
};

const CursorRow* cursorRowOf(int cursor) {
    for (const CursorRow& row : cursorTable)
        if (cursor >= row.first && cursor <= row.last) return &row;
    return nullptr;
}

bool isDrawn(const PlaySession& session, int stage) {
    return std::find(session.drawnStages.begin(), session.drawnStages.end(), stage) !=
           session.drawnStages.end();
}

// A stage drawn from the row's range; a stage of the other controller kind is moved onto the
// player's, so those of the player's kind come up twice as often as the others.
int drawStage(PlaySession& session, const CursorRow& row) {
    const bool remote = session.controllerKind == Remote;
    int stage;
    do {
        stage = row.lo + randomInt(row.hi - row.lo);
        if (row.remoteGroup != 0) {
            const int keyGroup = row.remoteGroup + row.groupWidth;
            if (remote && stage >= keyGroup && stage < keyGroup + row.groupWidth)
                stage -= row.groupWidth;
            else if (!remote && stage >= row.remoteGroup && stage < keyGroup)
                stage += row.groupWidth;
        }
    } while (isDrawn(session, stage));
    session.drawnStages.push_back(stage);
    return stage;
}

bool isStage(int stage) {
    return stage >= 0 && stage < StageCount;
}

bool playableInTimeAttack(const PlaySession& session, int stage) {
    if (!isStage(stage) || session.save->stageCleared[stage] == 0) return false;
    if (session.mode == TimeAttackReplay) return replayExists(stage);
    const StageVariant variant = variantOf(stage);
    return variant == Common || variant == session.controllerKind;
}

void releaseMap(PlaySession& session) {
    if (!session.map) return;
    unloadStage(*session.map);
    delete session.map;
    session.map = nullptr;
    // The map owned these two.
    session.wallImage = session.backgroundImage = 0;
}

// A log for the stage now at the cursor: read from its file in a replay run, fresh otherwise.
void startReplayLog(PlaySession& session) {
    session.replay = session.mode == TimeAttackReplay
                         ? readReplay(session.stageCursor)
                         : createReplayLog(session.stageCursor, session.controllerKind);
}

} // namespace

PlaySession* createSession(int startNumber, int requiredPoints, int controllerKind, SaveData& save,
                           bool timeAttack, bool replay) {
    PlaySession* s = new PlaySession();
    if (timeAttack) {
        s->stageCursor = startNumber;
        s->resultCounter = 501;
        s->mode = replay ? TimeAttackReplay : TimeAttack;
    } else {
        s->mode = startNumber;
        s->stageCursor = firstStageOfSet(startNumber);
        s->resultCounter = 0;
    }
    s->borderTotal = s->timeTotal = s->shownTotal = s->countStep = s->points = 0;
    s->requiredPoints = requiredPoints;
    s->controllerKind = controllerKind;
    s->save = &save;
    s->inputLatch = s->retryLatch = 1;
    s->endingUnlocked = s->soundTestUnlocked = 0;
    s->recordSlot = nullptr;
    s->blinkCounter = 0;
    // A run draws at most 15 stages from one range; nothing grows while a stage runs.
    s->drawnStages.reserve(32);
    if (timeAttack) startReplayLog(*s);
    s->map = loadNextStage(*s);

    s->pauseShot = makeScreenImage(ScreenWidth, ScreenHeight);
    s->gemImage = loadImage("tpabj\\jewelry2.png");
    s->bonusGemImage = loadImage("tpabj\\jewelry3.png");
    s->gemFlashImage = loadImage("tpabj\\jewelry2_a.png");
    s->clearText = loadImage("tpabj\\text_clear.png");
    s->setClearText = loadImage("tpabj\\text_setclear.png");
    s->setFailedText = loadImage("tpabj\\text_setfailed.png");
    s->newRecordText = loadImage("tpabj\\text_newrecord.png");
    s->countSound = loadSound("tpabj\\tm2_counter000.wav", 3);
    s->fanfareSound = loadSound("tpabj\\tm2_mind000.wav", 3);
    s->decideSound = loadSound("tpabj\\cursor_decide.wav", 3);
    return s;
}

void destroySession(PlaySession* session) {
    if (!session) return;
    releaseImage(session->pauseShot);
    for (int32_t* image :
         {&session->gemImage, &session->bonusGemImage, &session->gemFlashImage, &session->clearText,
          &session->setClearText, &session->setFailedText, &session->newRecordText})
        releaseImage(*image);
    releaseSound(session->countSound);
    releaseSound(session->fanfareSound);
    releaseSound(session->decideSound);
    releaseMap(*session);
    releaseReplayLog(session->replay);
    session->replay = nullptr;
    delete session;
}

int pickSetRunStage(PlaySession& session) {
    const int b = session.stageCursor;
    session.stageCursor = b + 1;
    const CursorRow* row = cursorRowOf(b);
    if (!row) return b; // past the last set: nothing to choose
    if (row->clearDrawn) session.drawnStages.clear();
    switch (row->pick) {
    case Pick::Cursor:
        return b;
    case Pick::Fixed:
        return row->lo;
    case Pick::Random:
        return drawStage(session, *row);
    case Pick::ByKind:
        return b + (session.controllerKind == Remote ? row->lo : row->hi);
    }
    return b;
}

int pickTimeAttackStage(PlaySession& session) {
    const int s = session.stageCursor;
    if (!isStage(s)) {
        // No record cell and no set to search: the stage offers itself again.
        session.recordSlot = nullptr;
        session.oldRecord = NoRecord;
        return s;
    }
    session.recordSlot = &session.save->stageRecord[s];
    session.oldRecord = *session.recordSlot;
    // Within the catalogue's set of s, wrapping from its last stage to its first; s itself ends the
    // search, also when it is not playable itself (a session made for an uncleared stage). The set's
    // own range counts, not the run's set starts: 154, a last stage of set 7's runs, is followed by
    // 125, and 153 by 154, so that every cleared stage of set 7 comes round with either controller.
    const int set = setOfStage(s);
    const int first = firstStageOfSet(set), last = firstStageOfSet(set + 1) - 1;
    int c = s;
    for (;;) {
        const int candidate = c >= last ? first : c + 1;
        if (candidate == s || playableInTimeAttack(session, candidate)) {
            session.stageCursor = candidate;
            return s;
        }
        c = candidate;
    }
}

StageMap* loadNextStage(PlaySession& session) {
    const int s = session.mode >= 0 ? pickSetRunStage(session) : pickTimeAttackStage(session);
    const bool timeAttack = session.mode < 0;
    // A replay plays the variant it was recorded with.
    const int kind = session.mode == TimeAttackReplay && session.replay
                         ? replayControllerKind(*session.replay, session.controllerKind)
                         : session.controllerKind;
    StageMap* map = new StageMap();
    loadStage(*map, kind, s, isStage(s) ? borderTimeOf(s) : 0, timeAttack ? session.recordSlot : nullptr,
              session.save->effectReduction);
    // A stage past the last set ends the run too; otherwise such a run would never end.
    map->finalStage = timeAttack || s + 1 > StageCount || isSetStart(s + 1);
    session.borderTotal += map->borderTimeMs;

    session.wallImage = session.backgroundImage = 0;
    if (isStage(s)) {
        const StageImages images = stageImagesOf(s);
        if (images.wallImage) session.wallImage = loadImage(images.wallImage);
        if (images.backgroundImage) session.backgroundImage = loadImage(images.backgroundImage);
    }
    map->wallImage = session.wallImage;
    map->backgroundImage = session.backgroundImage;
    if (s >= 190) map->scenery = createSceneryLayers();

    session.inputLatch = 1;
    session.retryLatch = 1;
    return map;
}

bool stepRun(PlaySession& session) {
    StageMap& map = *session.map;

    session.timeTotal += map.elapsedMs;
    if (map.elapsedMs <= map.borderTimeMs) {
        if (isStage(map.stageNumber)) session.save->stageCleared[map.stageNumber] = 1;
        session.points += 1;
    }
    // Equal times keep the old record and its replay.
    if (session.mode == TimeAttack && session.recordSlot && map.elapsedMs < *session.recordSlot) {
        *session.recordSlot = map.elapsedMs;
        if (session.replay) writeReplay(*session.replay, map.stageNumber);
    }
    if (map.finalStage) {
        captureScreen(0, 0, ScreenWidth, ScreenHeight, session.pauseShot);
        return true;
    }
    releaseMap(session);
    session.map = loadNextStage(session);
    return false;
}

bool restartTimeAttack(PlaySession& session, bool decide) {
    if (!decide) {
        session.retryLatch = 0;
        return false;
    }
    if (session.mode >= 0 || session.retryLatch) return false;
    session.resultCounter = 0;
    releaseReplayLog(session.replay);
    session.replay = nullptr;
    startReplayLog(session);
    releaseMap(session);
    session.map = loadNextStage(session);
    return true;
}

bool replayDrivesInput(const PlaySession& session) {
    return session.mode == TimeAttackReplay && session.map && !session.map->ended && !session.map->readyPhase;
}
