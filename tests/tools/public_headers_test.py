#!/usr/bin/env python3
"""The folders of public header links that every library gets under <build>/include
(cmake/QuorvexLibrary.cmake), over a project of one library: a configure with nothing changed
leaves the build nothing to do, and keeps what the build wrote there itself (a generated header,
as the passes' GLSL programs are embedded); a header added or removed in the source folder gets
or loses its link at the next configure; a "_local.h" never gets one."""
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))

# One library, "lib", whose source includes its own public header and one the build generates into
# the library's folder of links.
PROJECT = '''cmake_minimum_required(VERSION 3.22)
project(headers CXX)
include(%s/cmake/QuorvexLibrary.cmake)
add_subdirectory(lib)
''' % SOURCE_ROOT
LIBRARY = '''qv_library(lib)
set(_generated ${CMAKE_BINARY_DIR}/include/lib/lib_generated.h)
add_custom_command(OUTPUT ${_generated}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/generated.txt ${_generated}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/generated.txt
  COMMENT "Generating lib_generated.h")
target_sources(lib PRIVATE ${_generated})
target_include_directories(lib PRIVATE ${CMAKE_BINARY_DIR}/include/lib)
'''
SOURCE = '#include "lib_api.h"\n#include "lib_generated.h"\nint Lib() { return LIB_GENERATED; }\n'


class PublicHeadersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.source = os.path.join(self.root, 'source')
        self.build = os.path.join(self.root, 'build')
        self.write('CMakeLists.txt', PROJECT)
        self.write('lib/CMakeLists.txt', LIBRARY)
        self.write('lib/lib.cpp', SOURCE)
        self.write('lib/generated.txt', '#define LIB_GENERATED 1\n')
        self.write('lib/lib_api.h', 'int Lib();\n')
        self.write('lib/lib_local.h', '// the library\'s own\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, text):
        path = os.path.join(self.source, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as out:
            out.write(text)

    def run_tool(self, args):
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(0, done.returncode, done.stdout)
        return done.stdout

    def configure(self):
        self.run_tool(['cmake', '-S', self.source, '-B', self.build, '-G', 'Ninja'])

    def build_steps(self):
        """What the build did: its steps' descriptions."""
        output = self.run_tool(['ninja', '-C', self.build])
        return [line for line in output.splitlines() if line.startswith('[') and 'Re-checking globbed' not in line]

    def public(self):
        """The library's folder of links: each entry, and where it leads when it is a link."""
        folder = os.path.join(self.build, 'include', 'lib')
        return {name: os.readlink(os.path.join(folder, name)) if os.path.islink(os.path.join(folder, name)) else None
                for name in os.listdir(folder)}

    def test_a_configure_with_nothing_changed_leaves_nothing_to_build(self):
        self.configure()
        self.assertTrue(any('Generating lib_generated.h' in step for step in self.build_steps()))
        self.assertEqual({'lib_api.h': os.path.join(self.source, 'lib', 'lib_api.h'), 'lib_generated.h': None},
                         self.public())
        for _ in range(2):
            self.configure()
            self.assertIn('lib_generated.h', self.public())
            self.assertEqual([], self.build_steps())

    def test_the_links_follow_the_headers_of_the_source_folder(self):
        self.configure()
        self.build_steps()
        self.write('lib/lib_more.h', '// added\n')
        self.configure()
        self.assertEqual(os.path.join(self.source, 'lib', 'lib_more.h'), self.public().get('lib_more.h'))
        os.remove(os.path.join(self.source, 'lib', 'lib_more.h'))
        self.configure()
        self.assertEqual({'lib_api.h', 'lib_generated.h'}, set(self.public()))
        # A header's change is seen through its link, by what includes it.
        self.write('lib/lib_api.h', 'int Lib();\nint Lib2();\n')
        self.assertTrue(any('lib.cpp' in step for step in self.build_steps()))
        # A link that leads elsewhere (the header came from another folder before) leads to the header.
        link = os.path.join(self.build, 'include', 'lib', 'lib_api.h')
        os.remove(link)
        os.symlink(os.path.join(self.root, 'elsewhere.h'), link)
        self.configure()
        self.assertEqual(os.path.join(self.source, 'lib', 'lib_api.h'), self.public()['lib_api.h'])
        # The build ran meanwhile: the same header, nothing to do.
        self.assertEqual([], self.build_steps())


if __name__ == '__main__':
    unittest.main()
