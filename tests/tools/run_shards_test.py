#!/usr/bin/env python3
"""tools/run_shards.sh over a stand-in for a GoogleTest program: each process's output kept and
shown as --gtest_brief=1 shows it, and a process that dies by a signal, or is still running at the
entry's deadline, named with the test it was running, its whole output kept; a process stopped
leaves nothing it started running."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
RUN_SHARDS = os.path.join(SOURCE_ROOT, 'tools', 'run_shards.sh')

# Prints what GoogleTest prints (full output) for two tests of its shard, Fake.T<shard>a and
# Fake.T<shard>b; the second one passes, fails, dies by SIGKILL or waits for ever, as
# FAKE_<shard> says. Refuses to run without --gtest_brief=0 last, as the script must ask for it.
# One that waits does so as a test hung on the program it started would: on two processes of its
# own, one of which ignores SIGTERM, as a program busy in a signal's handling may; once both run,
# the file "hung<shard>" says so.
FAKE_GTEST = r'''#!/bin/sh
for last; do :; done
[ "$last" = --gtest_brief=0 ] || { echo "not asked for the full output: $*"; exit 2; }
i=$GTEST_SHARD_INDEX
eval mode=\${FAKE_$i:-pass}
echo "Running main() from fake"
echo "Note: This is test shard $((i + 1)) of $GTEST_TOTAL_SHARDS."
echo "[==========] Running 2 tests from 1 test suite."
echo "[----------] 2 tests from Fake"
echo "[ RUN      ] Fake.T${i}a"
echo "said by T${i}a"
echo "[       OK ] Fake.T${i}a (0 ms)"
echo "[ RUN      ] Fake.T${i}b"
echo "said by T${i}b"
case $mode in
  kill) kill -KILL $$ ;;
  hang)
    sleep 1000 &
    sh -c 'trap "" TERM; exec sleep 1000' &
    : >"$FAKE_ROOT/hung$i"
    wait ;;
  fail) echo "[  FAILED  ] Fake.T${i}b (1 ms)"; echo "[==========] 2 tests ran."; exit 1 ;;
esac
echo "[       OK ] Fake.T${i}b (0 ms)"
echo "[----------] 2 tests from Fake (0 ms total)"
echo "[==========] 2 tests ran."
echo "[  PASSED  ] 2 tests."
'''


class RunShardsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.fake = os.path.join(self.root, 'fake_gtest')
        with open(self.fake, 'w') as out:
            out.write(FAKE_GTEST)
        os.chmod(self.fake, 0o755)

    def tearDown(self):
        # What a failed test left running.
        for pid, _ in self.running():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.root)

    def start_shards(self, modes, deadline=None):
        env = dict(os.environ)
        env.update({'FAKE_%d' % i: mode for i, mode in enumerate(modes)})
        # Every process of the run inherits it: running() finds them by it.
        env['FAKE_ROOT'] = self.root
        args = ['sh', RUN_SHARDS] + (['-t', str(deadline)] if deadline else [])
        args += [str(len(modes)), self.fake, '--gtest_brief=1']
        return subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)

    def run_shards(self, modes, deadline=None):
        script = self.start_shards(modes, deadline)
        # The bound only stops a script that never ends: it holds the deadline many times over.
        output = script.communicate(timeout=300)[0]
        return script.returncode, output

    def running(self):
        """The processes of this test's runs that still run, each with its command line (a process
        ended but not yet reaped by its parent runs no more)."""
        found = []
        mark = b'FAKE_ROOT=' + self.root.encode() + b'\0'
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open('/proc/%s/environ' % pid, 'rb') as environ:
                    if mark not in environ.read():
                        continue
                with open('/proc/%s/stat' % pid) as stat:
                    if stat.read().rsplit(')', 1)[1].split()[0] == 'Z':
                        continue
                with open('/proc/%s/cmdline' % pid, 'rb') as cmdline:
                    found.append((int(pid), cmdline.read().replace(b'\0', b' ').decode(errors='replace')))
            except OSError:  # gone meanwhile, or not ours to read
                pass
        return found

    def poll(self, done):
        """Whether done() holds within the bound, which only a process that never ends reaches."""
        for _ in range(600):
            if done():
                return True
            time.sleep(0.1)
        return False

    def test_processes_that_end_show_what_brief_output_shows_in_order(self):
        status, output = self.run_shards(['pass', 'fail', 'pass'])
        self.assertEqual(1, status)
        self.assertNotIn('[ RUN      ]', output)
        self.assertNotIn('[       OK ]', output)
        self.assertIn('[  FAILED  ] Fake.T1b (1 ms)', output)
        said = [line for line in output.splitlines() if line.startswith('said by')]
        self.assertEqual(['said by T0a', 'said by T0b', 'said by T1a', 'said by T1b', 'said by T2a', 'said by T2b'],
                         said)
        self.assertEqual(0, self.run_shards(['pass', 'pass'])[0])

    def test_a_process_killed_by_a_signal_is_named_with_its_test_and_its_output_kept(self):
        status, output = self.run_shards(['pass', 'kill', 'pass'])
        self.assertEqual(1, status)
        self.assertIn('run_shards.sh: process 2 of 3 died by signal KILL while running Fake.T1b', output)
        # Its whole output, the start of each of its tests included; the others as brief shows them.
        self.assertIn('[ RUN      ] Fake.T1a\nsaid by T1a\n[       OK ] Fake.T1a (0 ms)\n[ RUN      ] Fake.T1b\n'
                      'said by T1b\n', output)
        self.assertNotIn('[ RUN      ] Fake.T0a', output)
        self.assertIn('said by T2b\n', output)

    def test_processes_still_running_at_the_deadline_are_stopped_named_and_their_output_kept(self):
        status, output = self.run_shards(['pass', 'hang', 'hang'], deadline=1)
        self.assertEqual(1, status)
        for shard in (2, 3):
            self.assertIn('run_shards.sh: process %d of 3 was stopped after the 1 s this entry may take, while '
                          'running Fake.T%db' % (shard, shard - 1), output)
            # Its whole output, the start of the test it was running included.
            self.assertIn('[ RUN      ] Fake.T%db\nsaid by T%db\n' % (shard - 1, shard - 1), output)
        self.assertIn('said by T0b\n[==========] 2 tests ran.\n[  PASSED  ] 2 tests.\n', output)
        self.assertNotIn('process 1 of 3', output)

    def test_a_process_stopped_leaves_nothing_it_started_running(self):
        # Each way a process is stopped: the entry's deadline, and the harness's own SIGTERM and
        # SIGINT (sent once the test hangs). Killing the shard's process alone would leave its
        # test program, and what that started, running without end.
        for how in ('deadline', 'SIGTERM', 'SIGINT'):
            with self.subTest(how=how):
                hung = os.path.join(self.root, 'hung1')
                if os.path.exists(hung):
                    os.remove(hung)
                if how == 'deadline':
                    # A deadline that came before the test hung proves nothing: then again, with
                    # twice the time.
                    deadline = 1
                    while True:
                        status, output = self.run_shards(['pass', 'hang'], deadline)
                        if os.path.exists(hung):
                            break
                        deadline *= 2
                    stopped = 'after the %d s this entry may take' % deadline
                else:
                    script = self.start_shards(['pass', 'hang'])
                    self.assertTrue(self.poll(lambda: os.path.exists(hung) or script.poll() is not None))
                    script.send_signal(getattr(signal, how))
                    output = script.communicate(timeout=300)[0]
                    status = script.returncode
                    stopped = 'by a signal to the harness'
                self.assertEqual(1, status)
                self.assertIn('run_shards.sh: process 2 of 2 was stopped %s, while running Fake.T1b' % stopped,
                              output)
                self.poll(lambda: not self.running())
                left = self.running()
                self.assertEqual([], left, 'still running: ' + '; '.join('%d %s' % each for each in left))


if __name__ == '__main__':
    unittest.main()
