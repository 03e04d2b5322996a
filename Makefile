# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench clean
.PHONY: fuzz

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	"$(BUILD_DIR)/MIVORA_artefacts/Release/Standalone/MIVORA"

test: build
	bash scripts/run-tests.sh $(BUILD_DIR)
	@echo "== Fuzz smoke run: every file, state and reply reader, a few seconds each (build-fuzz/) =="
	bash scripts/run-fuzz.sh 5

bench: build
	"$(BUILD_DIR)/MivoraBench"

# Every reader under libFuzzer and AddressSanitizer for a minute each (build-fuzz/, clang).
fuzz: deps
	bash scripts/run-fuzz.sh 60

clean:
	rm -rf $(BUILD_DIR)
