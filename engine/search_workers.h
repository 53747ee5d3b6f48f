// A search run on worker threads. The walk and everything the sink and the hit list see stay
// on the calling thread; the workers open, read, cut, fold and score the files, each with a
// search session of its own, and hand back what one thread would have told the sink and
// offered the hit list. The calling thread replays that file by file in walk order, so the
// run's hits, their order and ties, and all it shows are those of a run on one thread.
#pragma once

#include "engine/search_sink.h"
#include "engine/walk.h"

namespace tvx {

class SearchSession;

// The number of worker threads a search uses when none is asked for: one per processor
// this process may run on.
int defaultSearchJobs();

// session's walk with jobs worker threads (jobs > 1), the body of SearchSession::searchArea; false
// (and nothing searched) when not even one worker could be had: no thread could be started,
// or none could set up a search session of its own (memory). A worker that cannot is one
// fewer; one that runs out of memory in the middle of a file ends the run as failed.
bool searchOnWorkers(SearchSession& session, SearchSink& sink, int jobs, WalkStatus& status);

}  // namespace tvx
