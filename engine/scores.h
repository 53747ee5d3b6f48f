// The matcher's scores and the levels the viewer flags by, in one table. Every other place
// (the scorer, the scan filter's bounds, the highlight thresholds, the tests) takes its
// numbers from here.
//
//   match found                                        score, and the level on its cells
//   a one-letter request word as a one-letter text word  3
//   a two-letter request word as a two-letter text word 15
//   a common run of 3, 4, 5, 6 characters                7, 10, 13, 16
//   a common run of r >= 7                               r + 12
//   a whole word of 3 letters                           30
//   a whole word of r >= 4 letters                       2r + 32 (40, 42, 44, ...)
//
// A whole word always outscores every run within it (2r + 32 > r + 12), and a longer run
// always outscores a shorter one: the scan's bounds rely on both.
#pragma once
#include <cstdint>

namespace tvx {

constexpr int ShortestRun = 3;               // a run begins with a common trigram
constexpr int OneLetterScore = 3;
constexpr int TwoLetterScore = 15;
constexpr int ThreeLetterWholeScore = 30;
constexpr int WholeScorePerLetter = 2;        // whole words of four letters and more
constexpr int WholeScoreBase = 32;
constexpr int ShortRunScores[] = {7, 10, 13, 16};  // runs of 3 to 6
constexpr int LongRunBase = 12;              // runs of 7 and more score r + this

// The score of a common run of run >= 3 characters that is not a whole word.
constexpr int runScore(int run) {
    return run < ShortestRun + 4 ? ShortRunScores[run - ShortestRun] : run + LongRunBase;
}

// The longest run that scores at most score (2 when even a run of three scores more).
constexpr int longestRunScoringAtMost(int score) {
    int run = ShortestRun - 1;
    while (run < ShortestRun + 3 && runScore(run + 1) <= score) ++run;
    return run < ShortestRun + 3 ? run : (score - LongRunBase > run ? score - LongRunBase : run);
}

// The score of a request word of length letters found as a whole text word.
constexpr int wholeWordScore(int length) {
    return length == 1   ? OneLetterScore
           : length == 2 ? TwoLetterScore
           : length == 3 ? ThreeLetterWholeScore
                         : WholeScorePerLetter * length + WholeScoreBase;
}

static_assert(longestRunScoringAtMost(6) == 2 && longestRunScoringAtMost(7) == 3 && longestRunScoringAtMost(18) == 6 &&
                  longestRunScoringAtMost(19) == 7 && longestRunScoringAtMost(92) == 80,
              "the inverse of runScore");
static_assert(runScore(6) < runScore(7) && wholeWordScore(4) > runScore(4) && wholeWordScore(3) > runScore(3),
              "longer runs and whole words must score more");

// Highlight thresholds: a cell is flagged when its level is above the threshold. The
// medium and strong settings hold back the weak levels only in a window that has some
// level above StrongestShortLevel, a two-letter word's (a run of six or more, or a whole
// word of three letters or more); elsewhere they flag every match.
constexpr int StrongestShortLevel = TwoLetterScore;
constexpr int MediumThreshold = 8;    // above a run of three (7): runs of four and up
constexpr int StrongThreshold = 11;   // above a run of four (10): runs of five and up
constexpr int NoFlagThreshold = 255;  // above every level a cell can hold
constexpr int AllFlagThreshold = 0;   // every matched cell

}  // namespace tvx
