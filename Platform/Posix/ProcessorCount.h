#pragma once
// The number of CPUs of the machine, read once from the system and cached. The job system sizes
// its worker pools from it.

int QueryProcessorCount();
