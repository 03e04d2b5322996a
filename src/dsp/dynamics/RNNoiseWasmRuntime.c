// wasm2c's runtime, compiled with our own trap handler. A trap longjmps back to the guarded
// call made on the same thread; the runtime's own jump buffer is one global for the process,
// which plug-in instances on different audio threads would share.
#include "RNNoiseWasmRuntime.h"

#include <setjmp.h>
#include <stdlib.h>

#include "wasm-rt.h"

static _Thread_local jmp_buf* trapTarget = NULL;

static WASM_RT_NO_RETURN void mivora_wasm_trap (wasm_rt_trap_t code)
{
    jmp_buf* target = trapTarget;
    if (target == NULL)
        abort(); // a call into the module outside mivora_wasm_call_guarded
    longjmp (*target, (int)code);
}

#define WASM_RT_TRAP_HANDLER mivora_wasm_trap
#include "wasm-rt-impl.c"

int mivora_wasm_call_guarded (void (*fn) (void*), void* context)
{
    jmp_buf here;
    jmp_buf* volatile previous = trapTarget;

    if (setjmp (here) != 0)
    {
        trapTarget = previous;
        return 0;
    }

    trapTarget = &here;
    fn (context);
    trapTarget = previous;
    return 1;
}

int mivora_wasm_uses_signal_handler (void)
{
    return WASM_RT_MEMCHECK_SIGNAL_HANDLER;
}
