# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench-deps bench pictures clean

deps:
	@bash scripts/install-deps.sh

bench-deps:
	@bash scripts/install-deps.sh bench

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	"$(BUILD_DIR)/MIVORA_artefacts/Release/Standalone/MIVORA"

# Both runs always happen; the target fails if either fails.
test: build
	@status=0; \
	bash scripts/run-tests.sh $(BUILD_DIR) || status=1; \
	bash scripts/run-sanitized-tests.sh $(ASAN_BUILD_DIR) || status=1; \
	exit $$status

# Extra arguments through BENCH_ARGS, e.g. `make bench BENCH_ARGS="full-voice idle"`.
bench: bench-deps build
	"$(BUILD_DIR)/MivoraBench" $(BENCH_ARGS)

# Draws the committed pictures under resources/ again.
pictures: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) --target pictures

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
