# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench clean

deps:
	@bash scripts/install-deps.sh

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

bench: build
	"$(BUILD_DIR)/MivoraBench"

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
