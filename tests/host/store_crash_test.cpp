// The store killed in the middle of its work. A child process saves; it dies at a chosen change to the
// files (before it, or after part of it is written) or at a random moment (SIGKILL). Reopened, the
// store must pass its integrity check and hold exactly the state before or after the operation that
// was running: every record old or new, no other record touched.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "tests/host/store_test_support.hpp"

using namespace store_test;
using core::ChapterStore;

namespace {

// id keys the generated name and text. deleted marks a record that Compact will drop.
struct MRec {
    int id = 0;
    std::string name, content;
    bool deleted = false;
};
using Model = std::vector<MRec>;

// Fields an operation doesn't use stay 0. record counts from 1, as the store's record numbers do.
struct Op {
    enum Kind { Modify, Append, Delete, Compact, Resave, Flush, Move, AppendChapters } kind = Append;
    int record = 0;  // from 1
    int version = 0;
    std::size_t length = 0;
    bool rename = false;
    int places = 0;  // Move: -1 up, 1 down
    int count = 0;   // AppendChapters: how many
};

const char* kindName(Op::Kind k) {
    // Listed in the enum's order, because the kind indexes this array directly.
    static const char* names[] = {"Modify", "Append", "Delete", "Compact", "Resave", "Flush", "Move", "AppendChapters"};
    return names[k];
}

int nextId(const Model& m) {
    // One past the highest id in the model, or 1 when it is empty.
    int id = 0;
    for (const MRec& r : m) id = std::max(id, r.id);
    return id + 1;
}

// An import of op.count chapters after the model's records: texts of varying length, some empty, some
// names empty, now and then a chapter wholly blank.
std::vector<std::pair<std::string, std::string>> imported(const Model& m, const Op& op) {
    std::vector<std::pair<std::string, std::string>> chapters;
    const int first = nextId(m);
    // Names are empty when i % 4 == 3 and texts when i % 3 == 1, so chapters 7, 19, … are wholly
    // blank. Lengths step by 97 and repeat every 16 chapters.
    for (int i = 0; i < op.count; ++i) {
        const int id = first + i;
        chapters.emplace_back(i % 4 == 3 ? "" : chapterName(id, op.version),
                              i % 3 == 1 ? "" : chapterText(id, op.version, op.length + 97 * (i % 16)));
    }
    return chapters;
}

// Changes the model as the operation should change the store. Resave and Flush leave it as it was.
void applyOp(Model& m, const Op& op) {
    switch (op.kind) {
    case Op::Modify: {
        // The record number is 1-based.
        MRec& r = m[op.record - 1];
        r.content = chapterText(r.id, op.version, op.length);
        if (op.rename) r.name = chapterName(r.id, op.version);
        break;
    }
    // An appended record is blank: empty name and empty text.
    case Op::Append: m.push_back({nextId(m), "", "", false}); break;
    case Op::Delete: m[op.record - 1].deleted = true; break;
    case Op::Compact: std::erase_if(m, [](const MRec& r) { return r.deleted; }); break;
    case Op::Move: {
        // Past deleted records to the nearest live one, which takes the moved record's place.
        int to = op.record - 1;
        do to += op.places;
        while (to >= 0 && to < static_cast<int>(m.size()) && m[to].deleted);
        std::swap(m[op.record - 1], m[to]);
        break;
    }
    case Op::AppendChapters: {
        int id = nextId(m);
        for (auto& [name, content] : imported(m, op)) m.push_back({id++, std::move(name), std::move(content), false});
        break;
    }
    case Op::Resave:
    case Op::Flush: break;
    }
}

// Runs one operation the way the writing window would; false when the store refused it.
bool run(ChapterStore& store, const Model& m, const Op& op) {
    // Each case passes on the store's own result, so a refusal stops the calling loop.
    switch (op.kind) {
    case Op::Modify: {
        const MRec& r = m[op.record - 1];
        // Without a rename the record keeps its current name, but both fields are still written.
        const std::string name = op.rename ? chapterName(r.id, op.version) : r.name;
        return goTo(store, op.record) &&
               store.ModifyCurrent({{contentFieldName(), chapterText(r.id, op.version, op.length)}, {nameFieldName(), name}});
    }
    case Op::Append: return store.AppendBlank();
    case Op::Delete: return goTo(store, op.record) && store.DeleteCurrent();
    case Op::Compact: return store.Compact();
    case Op::Resave: {
        const MRec& r = m[op.record - 1];
        // Writes back the same text and name, a save that changes nothing the model sees.
        return goTo(store, op.record) && store.ModifyCurrent({{contentFieldName(), r.content}, {nameFieldName(), r.name}});
    }
    case Op::Flush: return store.flush();
    // A move counts only if the current record ends up at another number.
    case Op::Move: return goTo(store, op.record) && store.moveCurrent(op.places) && store.RecordNumber() != op.record;
    case Op::AppendChapters:
        // After an import the current record must be the last one imported, numbered the old count
        // plus op.count.
        return store.appendChapters(imported(m, op)) && store.RecordNumber() == static_cast<int>(m.size()) + op.count;
    }
    return false;
}

// Ids are dropped, so two states are equal when names, texts and deletion marks match in order.
std::vector<Rec> view(const Model& m) {
    std::vector<Rec> out;
    for (const MRec& r : m) out.push_back({r.name, r.content, r.deleted});
    return out;
}

// Three chapters of version 0 with texts of different lengths.
Model startModel() {
    return {{1, chapterName(1, 0), chapterText(1, 0, 4000), false},
            {2, chapterName(2, 0), chapterText(2, 0, 900), false},
            {3, chapterName(3, 0), chapterText(3, 0, 12000), false}};
}

// Chapters named by another program that laid the pair out by hand: its own header words, no texts.
Model foreignModel() {
    // Names go through rt::gbk; texts are empty.
    return {{1, rt::gbk(u8"第一章"), "", false}, {2, rt::gbk(u8"第二章"), "", false}, {3, rt::gbk(u8"第三章"), "", false}};
}

std::string foreignMain(const Model& m) {
    const std::uint32_t words[] = {27, 0, 12345};
    std::vector<HandRecord> records;
    // Header words cycle through 27, 0 and 12345, with a zero beside each and the record's name.
    for (std::size_t i = 0; i < m.size(); ++i) records.push_back({words[i % 3], 0, m[i].name});
    return handMadeMain(records);
}

// Fills the shipped pair: the existing first record gets m[0], and one appended record gets each
// further entry. Any refusal returns an empty path. No deletion marks are written.
fs::path buildFrom(const fs::path& dir, const Model& m) {
    fs::path path = installShipped(dir);
    ChapterStore store;
    if (!store.Open(path)) return {};
    store.GoFirst();
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i > 0 && !store.AppendBlank()) return {};
        if (!store.ModifyCurrent({{contentFieldName(), m[i].content}, {nameFieldName(), m[i].name}})) return {};
    }
    return path;
}

// What a reopened store holds, with its integrity checked; nullopt-like empty name on failure.
std::string reopenAndCompare(const fs::path& path, const std::vector<Rec>& before, const std::vector<Rec>& after,
                             bool* wasAfter = nullptr) {
    // Returns an empty string when the store matches either state, otherwise the reason.
    ChapterStore store;
    if (!store.Open(path)) return "reopen failed";
    if (std::string problem = store.checkIntegrity(); !problem.empty()) return "integrity: " + problem;
    std::vector<Rec> seen;
    // Walks every record, deleted ones too, and stops at a text the store reports damaged.
    for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1)) {
        Rec r;
        r.deleted = store.IsDeleted();
        r.content = store.ReadField(contentFieldName());
        if (store.lastReadDamaged()) return "record " + std::to_string(store.RecordNumber()) + " damaged";
        r.name = store.ReadField(nameFieldName());
        seen.push_back(std::move(r));
    }
    // True only for the after state when it differs from before. An operation that changes nothing
    // therefore counts as before.
    if (wasAfter) *wasAfter = seen == after && seen != before;
    if (seen == before || seen == after) return {};
    std::string why = "state is neither before nor after: " + std::to_string(seen.size()) + " records, before " +
                      std::to_string(before.size()) + ", after " + std::to_string(after.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Names each position whose record matches neither state there.
        const bool old = i < before.size() && seen[i] == before[i], young = i < after.size() && seen[i] == after[i];
        if (!old && !young) why += "; record " + std::to_string(i + 1) + " is a mix";
    }
    return why;
}

// ---------------------------------------------------------------------------------------------
// Crash points

enum class Mode { Before, TornHeader, TornRef, TornName, Fail };

// target is the change call to break and calls how many the hook has seen. dieNext ends the
// process at the call after a torn write, so that write is the last the files get.
struct Crash {
    int target = -1;
    Mode mode = Mode::Before;
    int calls = 0;
    bool dieNext = false;
};
Crash gCrash;
// Tells a hook-made exit from every other exit code.
constexpr int kDied = 42;

// Runs for each change to the files. The return is how many bytes go through: all of them on every
// call but the target.
std::size_t crashHook(core::store_testing::IoKind kind, std::uint64_t offset, std::size_t size) {
    if (gCrash.dieNext) _exit(kDied);
    if (gCrash.calls++ != gCrash.target) return size;
    using core::store_testing::IoKind;
    switch (gCrash.mode) {
    // Before: the process ends without making this change.
    case Mode::Before: _exit(kDied);
    // Fail: nothing is written and the process carries on.
    case Mode::Fail: return 0;
    default: break;
    }
    // Only writes are torn; any other kind of change at the target ends the process before it.
    if (kind != IoKind::Write) _exit(kDied);
    gCrash.dieNext = true;
    if (size == 520) {  // a record: header word, reference, name
        // Cuts the record after 4, 8 or 100 bytes, inside the header word, the reference or the
        // name.
        return gCrash.mode == Mode::TornHeader ? 4 : gCrash.mode == Mode::TornRef ? 8 : 100;
    }
    // Anything else breaks at a sector boundary inside it, as a kill or a power cut would.
    const std::uint64_t boundary = (offset / 512 + 1) * 512 - offset;
    return boundary < size ? static_cast<std::size_t>(boundary) : size / 2;
}

// Counts change calls and lets each one through, for the dry run that maps calls to operations.
std::size_t countHook(core::store_testing::IoKind, std::uint64_t, std::size_t size) {
    ++gCrash.calls;
    return size;
}

// states has one more entry than ops, so states[k] and states[k+1] bracket operation k.
struct Script {
    std::vector<Op> ops;
    std::vector<Model> states;  // states[k]: after k operations
};

// Applies each operation to a copy of the last state, so every state stays available.
Script scriptFrom(Model start, std::initializer_list<Op> ops) {
    Script s;
    s.states.push_back(std::move(start));
    for (const Op& op : ops) {
        s.ops.push_back(op);
        Model next = s.states.back();
        applyOp(next, op);
        s.states.push_back(std::move(next));
    }
    return s;
}

Script fixedScript() {
    // Fields in order: kind, record, version, length, rename, places, count. {Op::Move, 1, 0, 0,
    // false, 1} moves record 1 down one place. The AppendChapters entry imports 8 chapters with a
    // base length of 2500.
    return scriptFrom(startModel(), {
                                        {Op::Modify, 1, 1, 20000, true},
                                        {Op::Append},
                                        {Op::Modify, 4, 2, 3000, true},
                                        {Op::Move, 1, 0, 0, false, 1},
                                        {Op::Flush},
                                        {Op::Modify, 2, 3, 100, false},
                                        {Op::Delete, 3},
                                        {Op::Move, 4, 0, 0, false, -1},
                                        {Op::Resave, 1},
                                        {Op::Modify, 1, 4, 26000, false},
                                        {Op::Append},
                                        {Op::Modify, 5, 5, 0, true},
                                        {Op::Compact},
                                        {Op::Flush},
                                        {Op::Modify, 2, 6, 6000, true},
                                        {Op::Delete, 1},
                                        {Op::AppendChapters, 0, 8, 2500, false, 0, 8},
                                        {Op::Append},
                                        {Op::Compact},
                                        {Op::Modify, 1, 7, 700, false},
                                        {Op::Move, 3, 0, 0, false, -1},
                                    });
}

// Every foreign record is left as it is for a while, saved without a new name, renamed or deleted.
Script foreignScript() {
    return scriptFrom(foreignModel(), {
                                          {Op::Modify, 2, 1, 3000, false},
                                          {Op::Move, 3, 0, 0, false, -1},
                                          {Op::Append},
                                          {Op::Modify, 4, 2, 900, true},
                                          {Op::Flush},
                                          {Op::Resave, 3},
                                          {Op::Delete, 1},
                                          {Op::Move, 3, 0, 0, false, -1},
                                          {Op::Modify, 3, 3, 20000, true},
                                          {Op::Compact},
                                          {Op::Flush},
                                          {Op::Modify, 1, 4, 100, false},
                                          {Op::Append},
                                          {Op::Modify, 4, 5, 5000, true},
                                          {Op::Delete, 3},
                                          {Op::Flush},
                                          {Op::Compact},
                                      });
}

}  // namespace

namespace {

// Runs the script once for every change it makes to the files, crashing or failing at that change.
void interruptEveryChange(const Script& script, const std::string& baseMain, const std::string& baseData) {
    // Which operation each change call belongs to.
    std::vector<int> opOfCall;
    {
        // Dry run on a copy of the base pair, counting change calls per operation.
        TempDir dir;
        writeBytes(dir / "DATA.EDB", baseMain);
        writeBytes(dir / "DATA.edt", baseData);
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        gCrash = {};
        core::store_testing::setIoHook(countHook);
        for (std::size_t k = 0; k < script.ops.size(); ++k) {
            ASSERT_TRUE(run(store, script.states[k], script.ops[k])) << k;
            // resize fills the new slots with k, so each call maps to the operation that made it.
            opOfCall.resize(gCrash.calls, static_cast<int>(k));
        }
        core::store_testing::setIoHook(nullptr);
        // The dry run must end in the script's last state, or the interrupted runs would be judged
        // against wrong states.
        ASSERT_EQ(walk(store), view(script.states.back()));
    }
    // Guarantees enough change points for the sweep to mean something.
    ASSERT_GT(opOfCall.size(), 40u);

    int crashes = 0, landedAfter = 0;
    for (int call = 0; call < static_cast<int>(opOfCall.size()); ++call) {
        // Every change call meets all five modes, each on a fresh copy of the base pair.
        for (Mode mode : {Mode::Before, Mode::TornHeader, Mode::TornRef, Mode::TornName, Mode::Fail}) {
            const int op = opOfCall[call];
            SCOPED_TRACE("change call " + std::to_string(call) + " in operation " + std::to_string(op) + " (" +
                         kindName(script.ops[op].kind) + "), mode " + std::to_string(static_cast<int>(mode)));
            TempDir dir;
            writeBytes(dir / "DATA.EDB", baseMain);
            writeBytes(dir / "DATA.edt", baseData);
            const fs::path path = dir / "data.edb";
            // The hook's _exit must end only the child, so the crashing session runs there.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ChapterStore store;
                if (!store.Open(path)) _exit(3);
                // The call count starts at 0 after Open, as in the dry run where the hook was also
                // set after Open.
                gCrash = {call, mode, 0, false};
                core::store_testing::setIoHook(crashHook);
                std::size_t k = 0;
                // Stops at the first refused operation, leaving k as its index.
                for (; k < script.ops.size(); ++k)
                    if (!run(store, script.states[k], script.ops[k])) break;
                core::store_testing::setIoHook(nullptr);
                // A non-Fail run reaching here got past its target alive, as when a torn write was
                // the last call.
                if (mode != Mode::Fail) _exit(0);
                // A failed write: the store believes the state before or after the operation it refused
                // (or all went through when the failure was one it may ignore), keeps working, and a
                // reopen finds what it believes.
                std::vector<Rec> believed;
                for (store.GoFirst(); !store.IsPastEnd(); store.Skip(1))
                    believed.push_back({store.ReadField(nameFieldName()), store.ReadField(contentFieldName()), store.IsDeleted()});
                // With every operation done, only the final state fits. Otherwise it is the
                // refused operation's before or after state.
                const bool known = k == script.ops.size() ? believed == view(script.states[k])
                                                          : believed == view(script.states[k]) ||
                                                                believed == view(script.states[k + 1]);
                if (!known) _exit(6);
                // Exit codes 6 and 7 fail the parent's exit-code check.
                if (!store.AppendBlank() || !store.ModifyCurrent({{contentFieldName(), "afterwards"}, {nameFieldName(), "Z"}}) ||
                    !store.Compact())
                    _exit(7);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 0 || code == kDied) << "child exit " << code;
            // The child repeats the dry run's calls, so a Before crash must have happened.
            if (mode == Mode::Before) EXPECT_EQ(code, kDied) << "the session never reached this call";
            if (code == kDied) ++crashes;
            // After a failed write the child went on. The reopened store must therefore end with
            // the record it added afterwards.
            if (mode == Mode::Fail) {
                ChapterStore store;
                ASSERT_TRUE(store.Open(path));
                EXPECT_EQ(store.checkIntegrity(), "");
                std::vector<Rec> seen = walk(store);
                ASSERT_FALSE(seen.empty());
                EXPECT_EQ(seen.back(), (Rec{"Z", "afterwards", false}));
                continue;
            }
            bool after = false;
            // op is the operation the interrupted call belonged to.
            EXPECT_EQ(reopenAndCompare(path, view(script.states[op]), view(script.states[op + 1]), &after), "");
            landedAfter += after;
            // A recovered store takes the next change.
            ChapterStore store;
            ASSERT_TRUE(store.Open(path));
            ASSERT_TRUE(store.AppendBlank());
            ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), "next"}, {nameFieldName(), "N"}}));
            ASSERT_TRUE(store.Compact());
            EXPECT_EQ(store.checkIntegrity(), "");
        }
    }
    testing::Test::RecordProperty("change_calls", static_cast<int>(opOfCall.size()));
    testing::Test::RecordProperty("crashes", crashes);
    testing::Test::RecordProperty("recovered_to_new_state", landedAfter);
    EXPECT_GT(landedAfter, 10) << "torn writes past the commit point should recover to the new state";
}

}  // namespace

// The base pair is built once from the first state, then copied fresh for every run.
TEST(ChapterStoreCrash, EveryChangeToTheFilesCanBeInterrupted) {
    const Script script = fixedScript();
    TempDir base;
    ASSERT_FALSE(buildFrom(base.path(), script.states[0]).empty());
    interruptEveryChange(script, readBytes(base / "DATA.EDB"), readBytes(base / "DATA.edt"));
}

// The main file is laid out by hand and paired with the shipped companion; no store builds it.
TEST(ChapterStoreCrash, AStoreLaidOutByAnotherProgramKeepsItsNamesThroughEveryInterruption) {
    const Script script = foreignScript();
    interruptEveryChange(script, foreignMain(script.states[0]), shippedCompanion());
}

// ---------------------------------------------------------------------------------------------
// Random kills

namespace {

// Depends only on rng and the model, so replaying a seed from the same model redraws the same
// operations.
Op nextOp(std::mt19937& rng, const Model& m, int version) {
    const int roll = static_cast<int>(rng() % 100);
    const int n = static_cast<int>(m.size());
    int live = 0;
    for (const MRec& r : m) live += !r.deleted;
    auto anyRecord = [&] { return 1 + static_cast<int>(rng() % n); };
    // Always appends on an empty model. Otherwise it appends on 12% of rolls while under 40
    // records.
    if (n == 0 || (roll < 12 && n < 40)) return {Op::Append};
    if (roll < 62) {
        static const std::size_t scale[] = {1, 600, 5000, 30000};
        // The length stays below the chosen scale; a scale of 1 gives an empty text.
        const std::size_t length = rng() % scale[rng() % 4];
        return {Op::Modify, anyRecord(), version, length, rng() % 4 == 0};
    }
    // Deletes the pick-th live record and never the last live one. With a single live record the
    // roll falls through to Compact.
    if (roll < 72 && live > 1) {
        int pick = static_cast<int>(rng() % live);
        for (int i = 0; i < n; ++i)
            if (!m[i].deleted && pick-- == 0) return {Op::Delete, i + 1};
    }
    // Also reached by delete rolls 62–71 when only one record is live.
    if (roll < 78) return {Op::Compact};
    if (roll < 84 && live > 1) {
        // A live record with a live one somewhere in the direction it goes.
        const int places = rng() % 2 ? 1 : -1;
        // Lists records that have a live one somewhere in the chosen direction, so applyOp's
        // search stops on a record.
        std::vector<int> movable;
        for (int i = 0; i < n; ++i) {
            if (m[i].deleted) continue;
            for (int j = i + places; j >= 0 && j < n; j += places)
                if (!m[j].deleted) {
                    movable.push_back(i + 1);
                    break;
                }
        }
        if (!movable.empty()) return {Op::Move, movable[rng() % movable.size()], 0, 0, false, places};
    }
    // Rolls 84–88 import 1 to 60 chapters while under 200 records.
    if (roll >= 84 && roll < 89 && n < 200)
        return {Op::AppendChapters, 0, version, rng() % 4000, false, 0, 1 + static_cast<int>(rng() % 60)};
    // Reached by move rolls with nothing movable, and by 84–87 once there are 200 records.
    if (roll < 88) return {Op::Flush};
    // Rolls 89 and up, and 88 at 200 records, resave a record.
    return {Op::Resave, anyRecord()};
}

}  // namespace

// One store file lives through all rounds. Each child runs random operations until killed. The
// parent rebuilds the expected states by replaying the child's seed, then carries the state found
// into the next round.
TEST(ChapterStoreCrash, SurvivesHundredsOfKillsAtRandomMoments) {
    TempDir dir;
    Model model = startModel();
    const fs::path path = buildFrom(dir.path(), model);
    ASSERT_FALSE(path.empty());
    std::mt19937 timing(2024);
    int version = 100;
    int kills = 0, inFlight = 0, compactsHit = 0, opsDone = 0;
    // Running estimate of one operation's time in microseconds.
    double opMicros = 1000;
    for (int round = 0; round < 250; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const unsigned seed = 7000u + static_cast<unsigned>(round);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            ChapterStore store;
            if (!store.Open(path)) _exit(3);
            // Ready: the kill's moment is drawn from here, so a slow start on a loaded machine is not
            // all the time a round has.
            const int ready = 0;
            if (write(fds[1], &ready, sizeof ready) != sizeof ready) _exit(5);
            std::mt19937 rng(seed);
            Model m = model;
            // k counts finished operations and is reported after each one.
            for (int k = 1;; ++k) {
                const Op op = nextOp(rng, m, version + k);
                // Exit 4 on a refusal makes the parent's WIFSIGNALED check fail.
                if (!run(store, m, op)) _exit(4);
                applyOp(m, op);
                if (write(fds[1], &k, sizeof k) != sizeof k) _exit(5);
            }
        }
        ::close(fds[1]);
        int ready = -1;
        ASSERT_EQ(read(fds[0], &ready, sizeof ready), static_cast<ssize_t>(sizeof ready)) << "the child could not open the store";
        // The kill lands after a few whole operations and then anywhere within the next, however fast
        // this machine's disk is: the time an operation takes is learnt from what the children report.
        const int wholeOps = static_cast<int>(timing() % 4);
        int done = 0, k = 0;
        auto last = std::chrono::steady_clock::now();
        while (done < wholeOps && read(fds[0], &k, sizeof k) == sizeof k) {
            const auto now = std::chrono::steady_clock::now();
            const double took = std::chrono::duration<double, std::micro>(now - last).count();
            // Weights the newest time by 0.2: an estimate of 1000 and an operation of 2000 give
            // 1200.
            opMicros = 0.8 * opMicros + 0.2 * took;
            last = now;
            done = k;
        }
        // At least 1, so the modulo below never divides by zero.
        const auto within = static_cast<unsigned>(std::max(1.0, 1.5 * opMicros));
        std::this_thread::sleep_for(std::chrono::microseconds(timing() % within));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself with " << WEXITSTATUS(status);
        ++kills;
        while (read(fds[0], &k, sizeof k) == sizeof k) done = k;
        ::close(fds[0]);

        // Applies the done operations, then draws the one in flight, number done + 1, without
        // applying it.
        std::mt19937 rng(seed);
        Model before = model;
        Op op;
        for (int i = 1; i <= done + 1; ++i) {
            op = nextOp(rng, before, version + i);
            if (i <= done) applyOp(before, op);
        }
        Model after = before;
        applyOp(after, op);
        bool wasAfter = false;
        ASSERT_EQ(reopenAndCompare(path, view(before), view(after), &wasAfter), "")
            << done << " operations done, then " << kindName(op.kind);
        // The next round starts from whichever state the file now holds.
        model = wasAfter ? after : before;
        inFlight += wasAfter;
        compactsHit += op.kind == Op::Compact;
        opsDone += done;
        // Moves the version on so the next round writes texts unlike any so far.
        version += 1000;
    }
    RecordProperty("kills", kills);
    RecordProperty("operations_completed", opsDone);
    RecordProperty("kills_after_the_commit_point", inFlight);
    RecordProperty("kills_during_compact", compactsHit);
    EXPECT_GE(kills, 200);
    EXPECT_GT(opsDone, kills) << "the children should get some work done between kills";
}

// A big import killed anywhere from its first write to well past its last: the old book or all of it.
TEST(ChapterStoreCrash, ABigImportKilledAtAnyMomentLeavesTheOldBookOrAllOfIt) {
    TempDir base;
    Model model = startModel();
    // buildFrom writes no deletion marks, so record 2 is deleted on the store below to match the
    // model.
    model[1].deleted = true;
    ASSERT_FALSE(buildFrom(base.path(), model).empty());
    {
        ChapterStore store;
        ASSERT_TRUE(store.Open(base / "data.edb"));
        ASSERT_TRUE(goTo(store, 2));
        ASSERT_TRUE(store.DeleteCurrent());
    }
    const std::string baseMain = readBytes(base / "DATA.EDB"), baseData = readBytes(base / "DATA.edt");
    // 1200 chapters of version 1 with a base length of 1500.
    const Op op{Op::AppendChapters, 0, 1, 1500, false, 0, 1200};
    Model after = model;
    applyOp(after, op);

    // How long the import takes here, so the kills spread over all of it.
    double micros = 0;
    {
        TempDir dir;
        writeBytes(dir / "DATA.EDB", baseMain);
        writeBytes(dir / "DATA.edt", baseData);
        ChapterStore store;
        ASSERT_TRUE(store.Open(dir / "data.edb"));
        const auto chapters = imported(model, op);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(store.appendChapters(chapters));
        // Measured once by a full, uninterrupted import of the same chapters.
        micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }

    std::mt19937 timing(99);
    int landedAfter = 0, landedBefore = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        writeBytes(dir / "DATA.EDB", baseMain);
        writeBytes(dir / "DATA.edt", baseData);
        const fs::path path = dir / "data.edb";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            ChapterStore store;
            if (!store.Open(path)) _exit(3);
            const auto chapters = imported(model, op);
            // Stage 0 is sent before the import and 1 after it returns.
            int stage = 0;
            if (write(fds[1], &stage, sizeof stage) != sizeof stage) _exit(5);
            if (!store.appendChapters(chapters)) _exit(4);
            stage = 1;
            if (write(fds[1], &stage, sizeof stage) != sizeof stage) _exit(5);
            // Waits for the kill, which then always lands.
            for (;;) pause();
        }
        ::close(fds[1]);
        int stage = -1;
        ASSERT_EQ(read(fds[0], &stage, sizeof stage), static_cast<ssize_t>(sizeof stage)) << "the child could not open the store";
        // Up to 1.3 times the measured time, so some kills land after the import is done.
        const auto within = static_cast<unsigned>(std::max(1.0, 1.3 * micros));
        std::this_thread::sleep_for(std::chrono::microseconds(timing() % within));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself with " << WEXITSTATUS(status);
        bool finished = false;
        while (read(fds[0], &stage, sizeof stage) == sizeof stage) finished = finished || stage == 1;
        ::close(fds[0]);
        bool wasAfter = false;
        ASSERT_EQ(reopenAndCompare(path, view(model), view(after), &wasAfter), "");
        if (finished) EXPECT_TRUE(wasAfter) << "an import reported done was lost";
        (wasAfter ? landedAfter : landedBefore) += 1;
        // The store takes the next change, in space the lost import may have left.
        ChapterStore store;
        ASSERT_TRUE(store.Open(path));
        // Appending and writing a 5000-length text must work in whatever space the interrupted
        // import left.
        ASSERT_TRUE(store.AppendBlank());
        ASSERT_TRUE(store.ModifyCurrent({{contentFieldName(), chapterText(99, 1, 5000)}, {nameFieldName(), "N"}}));
        EXPECT_EQ(store.checkIntegrity(), "");
    }
    RecordProperty("import_micros", static_cast<int>(micros));
    RecordProperty("landed_before", landedBefore);
    RecordProperty("landed_after", landedAfter);
}
