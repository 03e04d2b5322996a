# The RNNoise network with its built-in weights, as published on the npm registry compiled to
# WebAssembly. The build fetches that exact package, checks it against its published integrity
# hash, turns the module into C with wasm2c and compiles it into a small static library.
# Sets MIVORA_RNNOISE_FOUND; when anything is missing it says why and leaves it false, or, with
# MIVORA_REQUIRE_RNNOISE on (as the project's own test builds have it), stops the configure step
# with the failing tool's own message, so a build can never pass with the fallback unnoticed.
# Required per command, never cached: `make test` and CI require it (the environment variable, or
# -DMIVORA_REQUIRE_RNNOISE=ON for that one configure step), while `make run` in the same folder
# later still builds with the fallback where npm is missing.
if(MIVORA_REQUIRE_RNNOISE OR "$ENV{MIVORA_REQUIRE_RNNOISE}" MATCHES "^(1|ON|on|YES|yes|TRUE|true)$")
    set(MIVORA_REQUIRE_RNNOISE ON)
else()
    set(MIVORA_REQUIRE_RNNOISE OFF)
endif()
unset(MIVORA_REQUIRE_RNNOISE CACHE)

set(MIVORA_RNNOISE_PACKAGE "@jitsi/rnnoise-wasm@0.2.1")
set(MIVORA_RNNOISE_TARBALL "jitsi-rnnoise-wasm-0.2.1.tgz")
set(MIVORA_RNNOISE_INTEGRITY
    "sha512-iEj77www43pS2Yq+cfLZb+hFuI7L5ccisBzzPMcOjjLsG4/LAlkD1CY58/8gc84nHdLBGmD/OPIWGnvYnXvB0A==")
set(MIVORA_RNNOISE_FOUND FALSE)

# Says why the network is not built in: a status line, or the end of the configure step when it
# is required.
function(mivora_rnnoise_unavailable reason)
    if(MIVORA_REQUIRE_RNNOISE)
        message(FATAL_ERROR "RNNoise: ${reason}\n(MIVORA_REQUIRE_RNNOISE is ON: the SpeexDSP fallback is not accepted)")
    endif()
    message(STATUS "RNNoise: ${reason}")
endfunction()

# A tool's own words on a failure: its error output, else its output, else its exit status.
function(mivora_tool_message rc out err result)
    string(STRIP "${err}" err)
    string(STRIP "${out}" out)
    if(err)
        set(${result} "${err}" PARENT_SCOPE)
    elseif(out)
        set(${result} "${out}" PARENT_SCOPE)
    else()
        set(${result} "exit status ${rc}, no output" PARENT_SCOPE)
    endif()
endfunction()

function(mivora_rnnoise_integrity file result problem)
    # The registry's integrity string: "sha512-" and the base64 of the binary digest.
    execute_process(
        COMMAND "${MIVORA_NODE}" -e
            "const c=require('crypto'),f=require('fs');process.stdout.write('sha512-'+c.createHash('sha512').update(f.readFileSync(process.argv[1])).digest('base64'))"
            "${file}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
        set(${result} "${out}" PARENT_SCOPE)
        set(${problem} "" PARENT_SCOPE)
    else()
        mivora_tool_message("${rc}" "" "${err}" message)
        set(${result} "" PARENT_SCOPE)
        set(${problem} "node could not hash ${file}: ${message}" PARENT_SCOPE)
    endif()
endfunction()

function(mivora_obtain_rnnoise)
    set(dir "${CMAKE_BINARY_DIR}/rnnoise")
    set(tarball "${dir}/${MIVORA_RNNOISE_TARBALL}")

    find_program(MIVORA_NPM npm)
    find_program(MIVORA_NODE node)
    find_program(MIVORA_WASM2C wasm2c)
    find_path(MIVORA_WASM_RT_IMPL_DIR wasm-rt-impl.c PATHS /usr/share/wabt/wasm2c /usr/src/wasm2c NO_DEFAULT_PATH)
    set(tools MIVORA_NPM npm MIVORA_NODE node MIVORA_WASM2C wasm2c
        MIVORA_WASM_RT_IMPL_DIR "the wasm2c runtime source wasm-rt-impl.c")
    while(tools)
        list(POP_FRONT tools variable name)
        if(NOT ${variable})
            mivora_rnnoise_unavailable("${name} not found (${variable})")
            return()
        endif()
    endwhile()

    file(MAKE_DIRECTORY "${dir}")
    if(EXISTS "${tarball}")
        mivora_rnnoise_integrity("${tarball}" hash problem)
        if(problem)
            mivora_rnnoise_unavailable("${problem}")
            return()
        endif()
        if(NOT hash STREQUAL MIVORA_RNNOISE_INTEGRITY)
            file(REMOVE "${tarball}")
        endif()
    endif()
    if(NOT EXISTS "${tarball}")
        # Errors only (not --silent, which would hide them too), so a failure can be told.
        execute_process(
            COMMAND "${MIVORA_NPM}" pack "${MIVORA_RNNOISE_PACKAGE}" --loglevel=error --pack-destination "${dir}"
                --fetch-retries=1 --fetch-timeout=60000
            WORKING_DIRECTORY "${dir}"
            TIMEOUT 300
            RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT rc EQUAL 0 OR NOT EXISTS "${tarball}")
            if(rc EQUAL 0)
                set(err "npm reported success but left no ${MIVORA_RNNOISE_TARBALL}")
            endif()
            mivora_tool_message("${rc}" "${out}" "${err}" message)
            mivora_rnnoise_unavailable("npm could not fetch ${MIVORA_RNNOISE_PACKAGE}:\n${message}")
            return()
        endif()
    endif()

    mivora_rnnoise_integrity("${tarball}" hash problem)
    if(problem)
        mivora_rnnoise_unavailable("${problem}")
        return()
    endif()
    if(NOT hash STREQUAL MIVORA_RNNOISE_INTEGRITY)
        file(REMOVE "${tarball}")
        mivora_rnnoise_unavailable("${MIVORA_RNNOISE_TARBALL} does not match its published integrity hash "
                                   "(expected ${MIVORA_RNNOISE_INTEGRITY}, got ${hash})")
        return()
    endif()

    set(wasm "${dir}/package/dist/rnnoise.wasm")
    set(source "${dir}/rnnoise_wasm.c")
    set(header "${dir}/rnnoise_wasm.h")
    if(NOT EXISTS "${source}" OR NOT EXISTS "${header}" OR "${tarball}" IS_NEWER_THAN "${source}")
        file(REMOVE_RECURSE "${dir}/package")
        file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${dir}" PATTERNS package/dist/rnnoise.wasm)
        execute_process(
            COMMAND "${MIVORA_WASM2C}" "${wasm}" -n rnnoise -o "${source}"
            RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT rc EQUAL 0)
            file(REMOVE "${source}" "${header}")
            mivora_tool_message("${rc}" "${out}" "${err}" message)
            mivora_rnnoise_unavailable("wasm2c failed:\n${message}")
            return()
        endif()
    endif()

    # Our glue is written against the instance API of wasm2c 1.0.32.
    file(STRINGS "${header}" api REGEX "Z_rnnoise_instantiate")
    if(NOT api)
        mivora_rnnoise_unavailable("this wasm2c generates an API the glue does not know")
        return()
    endif()

    add_library(mivora_rnnoise STATIC "${source}" "${CMAKE_SOURCE_DIR}/src/dsp/dynamics/RNNoiseWasmRuntime.c")
    target_include_directories(mivora_rnnoise PUBLIC "${dir}" "${CMAKE_SOURCE_DIR}/src/dsp/dynamics")
    target_include_directories(mivora_rnnoise PRIVATE "${MIVORA_WASM_RT_IMPL_DIR}")
    # Bounds are checked in the code rather than by a SIGSEGV handler: a plug-in must never take
    # over the host's signal handling. The call-depth counter is a process-wide global that
    # instances on different audio threads would race on; the network does not recurse.
    target_compile_definitions(mivora_rnnoise PUBLIC
        WASM_RT_MEMCHECK_SIGNAL_HANDLER=0 WASM_RT_USE_STACK_DEPTH_COUNT=0)
    target_compile_options(mivora_rnnoise PRIVATE -O3 -w)
    set_target_properties(mivora_rnnoise PROPERTIES C_STANDARD 11 C_VISIBILITY_PRESET hidden)

    set(MIVORA_RNNOISE_FOUND TRUE PARENT_SCOPE)
endfunction()

mivora_obtain_rnnoise()
