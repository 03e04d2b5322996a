# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: run test build install deps bench-deps bench pictures fuzz clean

deps:
	@bash scripts/install-deps.sh

bench-deps:
	@bash scripts/install-deps.sh bench

# A folder is configured when it is new, and again when it was left on the SpeexDSP fallback and
# the noise network can be built in now (scripts/configure.sh).
build: deps
	@bash scripts/configure.sh $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The standalone application opens a window: without a display it can open (none set, or one
# that does not answer) it says so itself and exits with an error, however it was started.
run: build
	"$(BUILD_DIR)/MIVORA_artefacts/Release/Standalone/MIVORA"

# Copies the VST3 bundle where hosts look for a user's plug-ins.
VST3_DIR ?= $(HOME)/.vst3
install: build
	mkdir -p "$(VST3_DIR)"
	rm -rf "$(VST3_DIR)/MIVORA.vst3"
	cp -R "$(BUILD_DIR)/MIVORA_artefacts/Release/VST3/MIVORA.vst3" "$(VST3_DIR)/"
	@echo "Installed $(VST3_DIR)/MIVORA.vst3"

# Every run always happens; the target fails if any fails (scripts/run-all-tests.sh, which ends
# with the time each part took).
# The test builds refuse the SpeexDSP fallback (MIVORA_REQUIRE_RNNOISE, for these commands only):
# a build that could not build the noise network in fails at its configure step instead of
# passing without it.
test: export MIVORA_REQUIRE_RNNOISE = 1
test: deps
	@bash scripts/run-all-tests.sh $(BUILD_DIR) $(ASAN_BUILD_DIR) $(TSAN_BUILD_DIR) $(JOBS)

# Extra arguments through BENCH_ARGS, e.g. `make bench BENCH_ARGS="full-voice idle"`.
# The editor-at-rest figure needs a display: a virtual one where there is none.
bench: bench-deps build
	@if [ -n "$$DISPLAY" ]; then "$(BUILD_DIR)/MivoraBench" $(BENCH_ARGS); \
	else xvfb-run -a -s "-screen 0 1600x1000x24" "$(BUILD_DIR)/MivoraBench" $(BENCH_ARGS); fi

# Draws the committed pictures under resources/ again.
pictures: deps
	@bash scripts/configure.sh $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) --target pictures

# Every reader under libFuzzer and AddressSanitizer for a minute each, the pad reader five
# (build-fuzz/, clang).
fuzz: deps
	bash scripts/run-fuzz.sh 60

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(TSAN_BUILD_DIR) build-scalar
