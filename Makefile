# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench pictures clean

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

bench: build
	"$(BUILD_DIR)/MivoraBench"

# Draws the committed pictures under resources/ again.
pictures: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) --target pictures

clean:
	rm -rf $(BUILD_DIR)
