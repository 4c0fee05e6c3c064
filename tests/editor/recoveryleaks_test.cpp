#include "printed.h"
#include "editor/particleeditor.h"
#include "editor/particleeditorcomponent.h"
#include "editor/sceneeditor.h"
#include "glfixture.h"
#include "platform/platform.h"
#include <base/gamestate.h>
#include <base/resources.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/system.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECOVERY_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RECOVERY_LEAK_CHECK 1
#endif
#ifdef RECOVERY_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Raises the end signal in the first step (SIGTERM: a background job started by a script ignores SIGINT)
struct Terminate : base::GameStateComponent {
	Terminate() : GameStateComponent(0, 0, 0) {}
	void update() override { raise(SIGTERM); }
	void draw() override {}
};

class RecoveryLeaks : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		// The editor's windows come from the game's data; the file edited from a folder of the test's own
		ASSERT_TRUE(getcwd(previous, sizeof(previous)));
		ASSERT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		particle::registerTypes();
		hub = new base::Resources();
		hub->addPath("data");
		state = new base::GameState(true);
		scene = new editor::SceneEditor();
		state->addComponent(scene);
		captureOutput();
		scene->setActive(true);
		capturedOutput();
		ASSERT_TRUE(mkdtemp(dir));
		ASSERT_EQ(chdir(dir), 0);
		mkdir("data", 0755);
		FILE* f = fopen("data/spray.pt", "w");
		ASSERT_TRUE(f);
		fputs("system = { emitters[] = { type = \"PointEmitter\" rate = 3 } }", f);
		fclose(f);
		captureOutput();
		bool opened = scene->openFile("spray.pt");
		std::string said = capturedOutput();
		ASSERT_TRUE(opened) << said;
	}
	void TearDown() override {
		delete state;
		delete hub;
		EXPECT_EQ(chdir(previous), 0);
		EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
		GLTest::TearDown();
	}
	char previous[1024];
	char dir[32] = "/tmp/recoveryleaksXXXXXX";
	base::Resources* hub = nullptr;
	base::GameState* state = nullptr;
	editor::SceneEditor* scene = nullptr;
};

}

// The signal's way to the recovery copies, through the game's loop, the editor and the writing of the
// copy, leaves no block unreachable. The program that takes it ends by the signal and never reaches
// the leak check at its exit, so the check is made here, in the process, once the copy is written.
TEST_F(RecoveryLeaks, TheSignalsWayToTheCopiesLeaksNothing) {
	editor::ParticleEditorComponent* component = scene->getTool<editor::ParticleEditorComponent>();
	ASSERT_TRUE(component && component->getEditors().size() == 1);
	editor::ParticleEditor* e = component->getEditors()[0];
	static_cast<particle::Emitter*>(e->getSystem()->getEmitters()[0])->rate = 7;
	e->setModified();
	state->addComponent(new Terminate());
#ifdef RECOVERY_LEAK_CHECK
	// Blocks lost before tell nothing of this way (and fail the leak check at the process's exit)
	const bool clean = !__lsan_do_recoverable_leak_check();
#endif
	game->setFPS(60);
	game->setState(state);
	captureOutput();
	game->run();
	base::platform::goOnAfterEndSignal();
	EXPECT_EQ(capturedOutput(), "Ending on SIGTERM\nUnsaved changes to data/spray.pt saved as data/spray.pt.recovered\n");
	struct stat copy;
	EXPECT_EQ(stat("data/spray.pt.recovered", &copy), 0);
#ifdef RECOVERY_LEAK_CHECK
	if(clean) EXPECT_FALSE(__lsan_do_recoverable_leak_check()) << "blocks lost on the way (the report above names them)";
	else printf("The process had lost blocks before the signal: the leak check of its way is left out\n");
#endif
}
