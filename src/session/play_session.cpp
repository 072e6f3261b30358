// Minimal play session: records what the application needs; stage flow, results and pause come
// with the play and results work.
#include "session/play_session.h"

#include "session/replay_log.h"

PlaySession* createSession(int startNumber, int requiredPoints, int controllerKind, SaveData& save,
                           bool timeAttack, bool replay) {
    PlaySession* s = new PlaySession();
    if (timeAttack) {
        s->stageCursor = startNumber;
        s->resultCounter = 501;
        s->mode = replay ? TimeAttackReplay : TimeAttack;
    } else {
        s->mode = startNumber;
        s->stageCursor = startNumber;
        s->resultCounter = 0;
    }
    s->requiredPoints = requiredPoints;
    s->controllerKind = controllerKind;
    s->save = &save;
    s->inputLatch = s->retryLatch = 1;
    if (timeAttack) s->replay = replay ? readReplay(s->stageCursor) : createReplayLog(s->stageCursor, controllerKind);
    return s;
}

void destroySession(PlaySession* session) {
    if (!session) return;
    releaseReplayLog(session->replay);
    delete session;
}

bool stepRun(PlaySession&) { return false; }
bool restartTimeAttack(PlaySession&, bool) { return false; }
bool replayDrivesInput(const PlaySession& session) { return session.mode == TimeAttackReplay && session.map; }

bool stepResults(PlaySession& session, bool confirm) {
    if (!confirm) session.inputLatch = 0;
    return confirm && !session.inputLatch;
}

void playResultSounds(PlaySession&) {}
void drawResults(PlaySession&) {}
void pause(PlaySession&) {}
void resume(PlaySession&) {}
void drawPause(PlaySession&) {}
void drawHud(PlaySession&) {}
