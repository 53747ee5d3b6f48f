#include "screens/livescreen.h"

#include <memory>
#include <string>

#include "console/console.h"
#include "console/editor.h"
#include "engine/background_search.h"
#include "engine/chars.h"
#include "engine/patterns.h"
#include "engine/settings.h"
#include "screens/help.h"
#include "screens/hitlistscreen.h"
#include "screens/keyrow.h"
#include "screens/mainscreen.h"
#include "screens/program.h"
#include "screens/request.h"

namespace tvx {

namespace {

const KeyLabel LiveKeys[] = {
    {"F1=Help", KeyF1},
    {"Tab=Other field", KeyTab},
    {"Enter=Show in viewer", KeyEnter},
    {"F8=Edit", KeyF8},
    {"Esc=Back", KeyEsc},
};

const char* const InvalidSpec = "The file spec is no valid name: correct it with the editing keys.";

// How often the screen looks for new results while a search runs.
constexpr int LookMs = 5;

struct LiveScreen {
    Program& p;
    Console& con = p.console;
    SearchRequest request = p.request;  // edited here; the main screen's only on Enter
    BackgroundSearch search{p.searchJobs};
    SearchOptions options;              // of the search started last
    std::unique_ptr<PreparedRequest> prepared = std::make_unique<PreparedRequest>();  // its request, for the flags
    HitList none;                       // the list while no results are shown
    std::shared_ptr<const SearchSnapshot> shown;
    const char* refusal = nullptr;      // why the request is not searched; nullptr: it is
    HitListPane pane{con, none, *prepared, p.settings.utility.flagLevel, 1};
    KeyRowLayout keys;

    explicit LiveScreen(Program& program) : p(program) {
        request.activeField = ActiveField::SearchText;
        fitToConsole();
    }

    ResultsFrame frame() const { return ResultsFrame(pane.layout().columns, pane.layout().rows); }
    int fieldRow() const { return pane.layout().requestRow; }
    bool onSearchText() const { return request.activeField == ActiveField::SearchText; }

    void fitToConsole() {
        pane.fitToConsole();
        keys = resultsKeyRow(frame(), LiveKeys);
    }

    void fieldStep(int key) {
        if (onSearchText()) editSearchText(con, request, fieldRow(), key);
        else editFileSpec(con, request, fieldRow() + 1, key);
    }

    // The row under the list: where the search stands.
    void drawState() {
        std::string text;
        if (refusal) {
            text = refusal;
        } else {
            const int files = shown ? shown->filesSearched : 0;
            const std::string counted = std::to_string(files) + (files == 1 ? " file" : " files") + " searched";
            if (!shown || !shown->finished)
                text = "Searching...  " + counted + " so far";
            else if (shown->status == WalkStatus::Failed)
                text = "Search ended by a file it could not read: " + counted;
            else
                text = "Search complete: " + counted + ", " + std::to_string(shown->hits.hitCount) +
                       (shown->hits.hitCount == 1 ? " hit" : " hits");
        }
        const int width = pane.layout().columns;
        std::string row = frameLine('\xBA', ' ', '\xBA', static_cast<std::size_t>(width));
        text.resize(std::min(text.size(), static_cast<std::size_t>(width - 2)));
        row.replace(static_cast<std::size_t>((width - static_cast<int>(text.size())) / 2), text.size(), text);
        con.setNormalColours();
        con.writeRow(pane.layout().footFirst + 1, row);
    }

    // What the list is of: the search text of the search started last.
    void drawSeeking() {
        con.setNormalColours();
        con.gotoCell(11, 2);
        writeFieldText(con, refusal ? std::string() : options.searchText, pane.layout().divider - 11);
        con.hideCursor();
    }

    void drawFields() {
        drawFieldLabels(con, request, fieldRow());
        drawModeLabels(con, pane.layout(), p.settings.utility.layout, p.settings.utility.matches);
        con.showCursor();
        // Both fields drawn whole, then the cursor in the active one.
        SearchRequest drawn = request;
        drawn.searchTextCursor = FieldNotShown;
        editSearchText(con, drawn, fieldRow(), 0);
        editFileSpec(con, drawn, fieldRow() + 1, 0);
        fieldStep(0);
    }

    void draw() {
        con.setNormalColours();
        con.clearScreen();
        con.hideCursor();
        drawResultsFrame(con, frame(), "", keys);
        con.writeCentredHighlighted(1, " LIVE SEARCH ", pane.layout().columns);
        drawSeeking();
        pane.drawHeadings();
        pane.drawList();
        drawState();
        drawFields();
    }

    // The list and the state row again, the cursor back in its field.
    void drawResults() {
        pane.drawList();
        drawState();
        con.showCursor();
        fieldStep(0);
    }

    // The request as it now stands searched afresh: the search running is cancelled and
    // its hits go from the list before another is started.
    void restart() {
        search.cancel();
        request.fileSpecInvalid = !isValidFileSpec(request.fileSpec);
        refusal = request.fileSpecInvalid ? InvalidSpec : searchRefusal(p.settings, request);
        pane.setHits(none, *prepared, true);
        shown.reset();
        if (!refusal) {
            options = searchOptionsOf(p.settings, request.searchText, request.fileSpec);
            prepareRequest(options.searchText, *prepared);
            search.start(options);
        }
        drawSeeking();
        drawResults();
    }

    // The newest results of the search running, when there are new ones.
    void takeResults() {
        std::shared_ptr<const SearchSnapshot> latest = search.latest();
        if (!latest || latest == shown || latest->search != search.current()) return;
        pane.setHits(latest->hits, *prepared, false);  // before the list it replaces goes
        shown = std::move(latest);
        drawResults();
    }

    // Enter: the request and the hits shown become the main screen's, the selected hit current.
    void takeOver() {
        search.cancel();
        SearchRequest& main = p.request;
        main.searchText = request.searchText;
        main.fileSpec = request.fileSpec;
        main.searchTextCursor = main.fileSpecCursor = FieldNotShown;
        main.fileSpecScroll = FieldScroll{};
        main.fileSpecInvalid = false;
        main.activeField = ActiveField::SearchText;
        p.session.prepare(options);
        p.session.hits() = shown->hits;
        p.results.reset();
        p.results.currentItem = static_cast<std::int16_t>(pane.selected());
        // A complete search counts as the last one searched, as after F10.
        computeSearchSignature(p.settings, main);
        main.lastSearchSignature = shown->finished ? main.searchSignature : 0;
    }

    enum class Outcome { Stay, Leave };

    Outcome handleKey(int k) {
        const std::string text = request.searchText, spec = request.fileSpec;
        if (pasteIntoField(con, k, onSearchText() ? nullptr : isFileSpecKey, [this](int c) { fieldStep(c); })) {
            if (request.searchText != text || request.fileSpec != spec) restart();
            return Outcome::Stay;
        }
        if ((k == KeyClick || k == KeyDoubleClick) && con.mouseCell().row + 1 == pane.layout().keyRowFirst + 1) {
            k = keyAtColumn(keys, con.mouseCell().column + 1);
            if (k == 0) return Outcome::Stay;
        }
        if (pane.handleMove(k, con.mouseCell()) && k != KeyEnter) {
            fieldStep(0);
            return Outcome::Stay;
        }
        const bool typed = isTypedCharacter(k) && (onSearchText() || isFileSpecKey(k));
        if (typed || k == KeyBackspace || k == KeyLeft || k == KeyRight) {
            fieldStep(k);
            if (request.searchText != text || request.fileSpec != spec) restart();
            return Outcome::Stay;
        }
        switch (k) {
        case KeyTab:
            request.activeField = onSearchText() ? ActiveField::FileSpec : ActiveField::SearchText;
            drawFieldLabels(con, request, fieldRow());
            con.showCursor();
            fieldStep(0);
            break;
        case KeyEnter:
            if (pane.count() < 1) break;
            takeOver();
            return Outcome::Leave;
        case KeyEsc:
            return Outcome::Leave;
        case KeyF1:
            showHelpTopic(con, HelpTopic::LiveSearch);
            redraw();
            break;
        case KeyF8:
            if (pane.count() < 1) break;
            if (editHit(con, pane.selectedHit())) redraw();
            else drawResults();
            break;
        default:
            break;
        }
        return Outcome::Stay;
    }

    void redraw() {
        if (pane.resized()) fitToConsole();
        draw();
    }
};

}  // namespace

void liveSearchScreen(Program& program) {
    Console& con = program.console;
    auto screen = std::make_unique<LiveScreen>(program);
    screen->draw();
    screen->restart();
    for (;;) {
        // Running before the look: a search that ends after it has published its last
        // results, which the look then takes.
        const bool running = screen->search.running();
        screen->takeResults();
        if (running && !con.waitKeyPending(LookMs)) continue;
        const int k = con.readLiveKey();
        if (screen->pane.resized()) screen->redraw();
        if (screen->handleKey(k) == LiveScreen::Outcome::Leave) return;
    }
}

}  // namespace tvx
