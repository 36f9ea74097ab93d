# The two commands a newcomer needs: `make play` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
KILLS      ?= 1000
GENERATOR  := -G Ninja
# Full debug information by default; CI, which only needs the tests to pass, builds with
# DEBUG_INFO=-g0, a quarter faster.
DEBUG_INFO ?= -g
CONFIGURE  := cmake -S . $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKA_WERROR=ON

.PHONY: setup configure build play test test-asan kill-test bench bench-render clean

setup:
	@bash scripts/setup

configure: setup
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the game, then opens the window when there is a display; otherwise says
# so and plays headless.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target knockabout
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD)/knockabout $(ARGS); \
	else \
	  echo "No display found: running headless (knockabout --headless --matches 3)."; \
	  ./$(BUILD)/knockabout --headless --matches 3 $(ARGS); \
	fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer. At -O1 with
# line tables only, which the sanitizers' reports need, the build takes about half as
# long as at -O2 with full debug information (CI runs on small machines too).
ASAN_FLAGS := -O1 -g1 -DNDEBUG
test-asan: setup
	@$(CONFIGURE) -B $(ASAN_BUILD) -DKA_SANITIZE=ON -DKA_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(ASAN_FLAGS)" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(ASAN_FLAGS)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Kills the headless game KILLS times at random moments and checks after each kill that
# the saves are intact and no progress was lost (tools/killtest/killtest.py --help).
kill-test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target knockabout
	@python3 tools/killtest/killtest.py ./$(BUILD)/knockabout --kills $(KILLS) $(ARGS)

# The libFuzzer targets of fuzz/, built with clang in a build of their own (warnings are
# not errors there: clang warns differently), each run for FUZZ_SECONDS side by side
# (fuzz/run.sh). `make fuzz-ci` is the one-minute round.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600
.PHONY: fuzz fuzz-ci
fuzz: setup
	@CC=clang CXX=clang++ cmake -S . $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -B $(FUZZ_BUILD) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKA_FUZZ=ON -DKA_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-ci:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=60

bench: build
	@./$(BUILD)/bench/knockabout_bench

# Rendered frames only, in a virtual display of their own with software GL, so that the
# figures do not depend on the desktop or its graphics card.
bench-render: build
	@command -v xvfb-run >/dev/null || { echo "bench-render needs Xvfb: apt-get install xvfb"; exit 1; }
	@LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1080x1920x24 -nolisten tcp" \
	  ./$(BUILD)/bench/knockabout_bench --benchmark_filter='^BM_Rendered' $(ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
