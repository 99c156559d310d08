#pragma once
// A second thread for work that splits in two independent halves.
//
//   runOnBoth(job, context)   job(context, 1) on the worker thread while the caller runs
//                             job(context, 0); returns when both are done
//
// Without a second thread (a build without threads, a single processor, or VELMORA_ONE_THREAD
// set and not "0") the caller runs half 1, then half 0. The halves must not depend on each
// other, so either way gives the same result. The worker starts on the first call and sleeps
// between jobs.
using HalfJob = void (*)(void* context, int half);

void runOnBoth(HalfJob job, void* context);
// Whether runOnBoth has a second thread to give half 1 to.
bool workerThreadAvailable();
