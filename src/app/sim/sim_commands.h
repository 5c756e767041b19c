#pragma once
// The commands of jollop-sim; each returns the process exit status.
#include "sim_args.h"

namespace jollop::sim {

int Play(const Args& a);
int Replay(const Args& a);
int Check(const Args& a);
int Report(const Args& a);
int Preview(const Args& a);

}  // namespace jollop::sim
