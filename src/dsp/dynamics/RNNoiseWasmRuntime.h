#pragma once

// The runtime under the RNNoise module that wasm2c translated. A trap inside the module
// (out-of-bounds access, invalid conversion, ...) must not take the host down: each call into
// the module goes through mivora_wasm_call_guarded, which catches a trap on the calling
// thread and reports it.

#ifdef __cplusplus
extern "C"
{
#endif

    // Runs fn (context). Returns 1 when it completed, 0 when the module trapped on the way.
    int mivora_wasm_call_guarded (void (*fn) (void*), void* context);

    // The runtime's WASM_RT_MEMCHECK_SIGNAL_HANDLER as it was compiled: 0 means bounds are
    // checked in code and no signal handler is ever installed.
    int mivora_wasm_uses_signal_handler (void);

#ifdef __cplusplus
}
#endif
