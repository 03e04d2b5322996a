# CTest knows each GoogleTest test under its full GoogleTest name: Suite.Test, with an
# instantiation's name and a row's name where there are ones (Rates/StepResponse.X/44100Hz,
# EveryModule/DeEsser.X). That is the name --gtest_filter takes, the name a failure prints and the
# same on every run. CMake's own discovery appends a row's printed value or type instead, which
# for a struct without a printer is its raw bytes, padding included.
#
# mivora_discover_tests(TARGET TIMEOUT FAIL_REGULAR_EXPRESSION) at configure time; CTest lists the
# executable again when it is newer than the last list.

set(MIVORA_TEST_DISCOVERY_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(mivora_discover_tests target timeout fail_expression)
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(executable [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${executable}\")
    if(NOT EXISTS [==[${tests_file}]==] OR NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${executable}\")
        include([==[${MIVORA_TEST_DISCOVERY_SCRIPT}]==])
        mivora_write_test_list(\"\${executable}\" [==[${tests_file}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]
            [==[${timeout}]==] [==[${fail_expression}]==])
    endif()
    include([==[${tests_file}]==])
else()
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Run by CTest: writes one add_test per test listed by the executable.
function(mivora_write_test_list executable tests_file working_dir timeout fail_expression)
    execute_process(COMMAND "${executable}" --gtest_list_tests
        WORKING_DIRECTORY "${working_dir}"
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Could not list the tests of ${executable} (${result}):\n${listing}${errors}")
    endif()
    # Only the names are read: the printed values after '#' may hold characters that would split
    # CMake's lists.
    string(REGEX REPLACE "[][;]" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(script "")
    set(names "")
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$")
            set(name "${suite}.${CMAKE_MATCH_1}")
            string(APPEND script "add_test([==[${name}]==] [==[${executable}]==] [==[--gtest_filter=${name}]==])\n")
            if(name MATCHES "(^|[./])DISABLED_")
                string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
            endif()
            string(APPEND names " [==[${name}]==]")
        endif()
    endforeach()
    if(names STREQUAL "")
        message(FATAL_ERROR "${executable} listed no tests:\n${listing}${errors}")
    endif()
    string(APPEND script "set_tests_properties(${names}\n    PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
        " TIMEOUT ${timeout} FAIL_REGULAR_EXPRESSION [==[${fail_expression}]==]"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    file(WRITE "${tests_file}" "${script}")
endfunction()
