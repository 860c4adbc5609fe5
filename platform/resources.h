// What this process has used so far, for the benchmarks' figures: processor
// time (user and system) and the peak of its resident memory (the peak
// working set on Windows). Never fails: 0 when the host cannot tell.
#pragma once

double ProcessCpuSeconds();
long PeakResidentKb();
