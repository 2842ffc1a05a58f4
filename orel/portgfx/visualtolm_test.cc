#include "orel/portgfx/visualtolm.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/gles2/kxapi.h"
#include "platform/kx/graphics3d.h"
#include "platform/kx/module.h"
#include "platform/gles2/graphics3d_egl.h"
#include "platform/gles2/hostcontext.h"
#include "test_support/gl_context.h"
#include "test_support/orel_log_capture.h"

namespace orel {
namespace portgfx {
namespace {

using base::kError;
using corvane::testing::GlContextTest;
using corvane::testing::OrelLogCapture;
using ::testing::ElementsAre;

// Finds an entry by exact name without GetProcAddress, so the table is checked apart from the
// suffix lookup. Null when the name is absent.
void* Address(const char* name) {
  size_t count = 0;
  const VisualTolm::GlFunction* table = VisualTolm::GetFunctionTable(&count);
  for (size_t i = 0; i < count; ++i) {
    if (std::string(table[i].name) == name) return table[i].function;
  }
  return nullptr;
}

TEST(VisualTolmTableTest, HoldsTheEs2CommandsAndSixExtensionsUnderUniqueNames) {
  size_t count = 0;
  const VisualTolm::GlFunction* table = VisualTolm::GetFunctionTable(&count);
  // Fatal on mismatch, since the checks below index the table.
  ASSERT_EQ(count, 148u);
  // A set drops duplicates, so its size equals the count only when every name is unique.
  std::set<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    names.insert(table[i].name);
    EXPECT_NE(table[i].function, nullptr) << table[i].name;
  }
  EXPECT_EQ(names.size(), count);
  EXPECT_STREQ(table[0].name, "glActiveTexture");
  EXPECT_EQ(table[0].function, reinterpret_cast<void*>(&glActiveTexture));
  EXPECT_EQ(Address("glGetError"), reinterpret_cast<void*>(&glGetError));
  EXPECT_EQ(Address("glViewport"), reinterpret_cast<void*>(&glViewport));
}

TEST(VisualTolmTableTest, LookupTriesTheOesAndExtSuffixes) {
  struct Case {
    const char* name;
    void* expected;
  };
  // The null cases show what the lookup does not do: it ignores no case ("glclear"), adds no
  // prefix ("Clear") and accepts no partial match ("glGetStringi" against "glGetString").
  const Case cases[] = {
      {"glGenVertexArrays", reinterpret_cast<void*>(&glGenVertexArraysOES)},
      {"glGenVertexArraysOES", reinterpret_cast<void*>(&glGenVertexArraysOES)},
      {"glBindVertexArray", reinterpret_cast<void*>(&glBindVertexArrayOES)},
      {"glBlitFramebuffer", reinterpret_cast<void*>(&glBlitFramebufferEXT)},
      {"glRenderbufferStorageMultisample",
       reinterpret_cast<void*>(&glRenderbufferStorageMultisampleEXT)},
      {"glClearDepthf", reinterpret_cast<void*>(&glClearDepthf)},
      {"glDispatchCompute", nullptr},
      {"glGetInteger64v", nullptr},
      {"glGetStringi", nullptr},
      {"glDrawBuffers", nullptr},
      {"glclear", nullptr},
      {"Clear", nullptr},
      {"", nullptr},
  };
  // The lookup needs no Visual state; a wrapped Visual needs a context.
  glSetCurrentContextKXAPI(0);
  // Must stay alive through the loop, because the wrapped Visual refers to its context.
  corvane::testing::ScopedGlContext context;
  ASSERT_TRUE(context.IsValid());
  base::ReferentPtr<VisualTolm> visual = VisualTolm::WrapCurrent();
  ASSERT_TRUE(visual);
  for (const Case& c : cases) {
    // The same result is expected for every flags value, as the lookup ignores that argument.
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
      EXPECT_EQ(visual->GetProcAddress(c.name, flags), c.expected) << c.name << " " << flags;
    }
  }
}

// ElementsAre demands exactly one error, so a second message would fail the test as well.
TEST(VisualTolmTest, WrappingWithoutAContextGivesNothing) {
  glSetCurrentContextKXAPI(0);
  OrelLogCapture log;
  EXPECT_FALSE(VisualTolm::WrapCurrent());
  EXPECT_THAT(log.Texts(kError), ElementsAre("No current context."));
  EXPECT_FALSE(Visual::GetCurrent(false));
}

// A module of the stand-in host with one instance.
class StandInModule {
 public:
  // The defaults give a module on which CreateShared succeeds. Another getter or `with_instance`
  // false takes away one requirement at a time.
  explicit StandInModule(KXB_GetInterface getter = &kx::GetStandInBrowserInterface,
                         bool with_instance = true)
      : instance_(7) {
    // The getter decides which interfaces the module can hand out. The instance is added by
    // address and is a member too, so both live equally long.
    module_.InternalInit(1, getter);
    if (with_instance) module_.AddInstance(instance_.kx_instance(), &instance_);
  }
  kx::Module& module() { return module_; }

 private:
  kx::Module module_;
  kx::Instance instance_;
};

// A getter that is present but finds nothing. It gets past the GL binding's initialization, unlike
// a null getter, and fails at the Graphics3D lookup.
const void* NoInterfaces(const char*) { return nullptr; }

class VisualTolmOnHostTest : public GlContextTest {};

TEST_F(VisualTolmOnHostTest, WrappedVisualIsCurrentAndCanBeMadeCurrentAgain) {
  VisualPtr visual = Visual::GetCurrent(false);
  ASSERT_TRUE(visual);
  EXPECT_TRUE(visual->IsValid());
  EXPECT_FALSE(visual->IsOwned());
  // Clearing affects only the thread's current context; the Visual keeps its handle, which is why
  // it can be made current again below.
  visual->ClearCurrent();
  EXPECT_EQ(glGetCurrentContextKXAPI(), 0);
  EXPECT_FALSE(visual->IsCurrent());
  EXPECT_TRUE(visual->MakeContextCurrent());
  EXPECT_TRUE(visual->IsCurrent());
  visual->SwapBuffers();  // Without a module: nothing happens.
}

TEST_F(VisualTolmOnHostTest, SharedVisualsFailWithTheirReasons) {
  VisualPtr visual = Visual::GetCurrent(false);
  ASSERT_TRUE(visual);
  struct Case {
    const char* label;
    bool module;
    KXB_GetInterface getter;
    bool instance;
    const char* message;
  };
  // The cases follow the order of Create's checks, each passing the earlier ones and failing at
  // the next. The first two share a message because Create logs the same text for both.
  const Case cases[] = {
      {"no module", false, nullptr, false, "Unable to initialize GL KXAPI."},
      {"no interface getter", true, nullptr, true, "Unable to initialize GL KXAPI."},
      {"no 3D interface", true, &NoInterfaces, true,
       "Unable to initialize KX Graphics3D interface."},
      {"no instance", true, &kx::GetStandInBrowserInterface, false,
       "No KX module instance found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Lives for one iteration, so the next case starts without this module.
    std::unique_ptr<StandInModule> module;
    if (c.module) module = std::make_unique<StandInModule>(c.getter, c.instance);
    // Starts after the module is set up, so only messages from CreateShared are captured.
    OrelLogCapture log;
    EXPECT_FALSE(visual->CreateShared());
    EXPECT_THAT(log.Texts(kError), ElementsAre(c.message));
  }
}

TEST_F(VisualTolmOnHostTest, SharedVisualsOwnTheirContextAndJoinTheShareGroup) {
  // Needed before CreateShared, which looks for a module and a live instance.
  StandInModule module;
  VisualPtr parent = Visual::GetCurrent(false);
  ASSERT_TRUE(parent);

  VisualPtr first = parent->CreateShared();
  VisualPtr second = parent->CreateShared();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_TRUE(first->IsOwned());
  EXPECT_TRUE(first->IsValid());
  EXPECT_EQ(first->GetShareGroupId(), parent->GetShareGroupId());
  EXPECT_EQ(second->GetShareGroupId(), parent->GetShareGroupId());
  // Numbers are relative to the parent's, since earlier tests in the process may already have
  // taken some.
  EXPECT_EQ(first->GetId(), parent->GetId() + 1);
  EXPECT_EQ(second->GetId(), parent->GetId() + 2);
  EXPECT_NE(first->GetGlContextId(), parent->GetGlContextId());

  // The owned context shares GL objects with the parent's.
  GLuint texture = 0;
  // The parent's context is current here, so the texture is made there and later looked up from
  // the child.
  glGenTextures(1, &texture);
  // Generating only reserves the name; glIsTexture reports true once the name has been bound.
  glBindTexture(GL_TEXTURE_2D, texture);
  ASSERT_TRUE(first->MakeContextCurrent());
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  // Looks up the Visual already registered for the context, giving the same object and not a
  // second wrapper.
  EXPECT_EQ(Visual::GetCurrent(false).Get(), first.Get());
  first->SwapBuffers();
  // Returns to the parent's context before the texture is deleted and another context is opened.
  ASSERT_TRUE(parent->MakeContextCurrent());
  glDeleteTextures(1, &texture);

  // Each wrapped context starts a share group of its own.
  corvane::testing::ScopedGlContext other;
  ASSERT_TRUE(other.IsValid());
  VisualPtr wrapped = Visual::GetCurrent(false);
  ASSERT_TRUE(wrapped);
  // The two shared Visuals took +1 and +2. Looking up known contexts took no number, so this wrap
  // gets +3.
  EXPECT_EQ(wrapped->GetId(), parent->GetId() + 3);
  EXPECT_GT(wrapped->GetShareGroupId(), parent->GetShareGroupId());
  EXPECT_NE(wrapped->GetShareGroupId(), first->GetShareGroupId());
}

// The numbers are process-wide, so they are checked in a child process in which no
// Visual was made yet. A failed wrap takes no number.
TEST(VisualTolmNumberingDeathTest, VisualAndShareGroupNumbersStartAtOne) {
  // The inner block makes the Visuals, contexts and module go away before exit, which does not run
  // destructors of locals. The expected text reads as id/group: the wrap is 1/1, its shared child
  // 2/1, and the second wrap 3/2 because it opens a new group.
  EXPECT_EXIT(
      {
        {
          glSetCurrentContextKXAPI(0);
          const bool failed_wrap = !VisualTolm::WrapCurrent();
          corvane::testing::ScopedGlContext context;
          StandInModule module;
          VisualPtr wrapped = Visual::GetCurrent(false);
          VisualPtr owned = wrapped ? wrapped->CreateShared() : VisualPtr();
          corvane::testing::ScopedGlContext other;
          VisualPtr second = Visual::GetCurrent(false);
          if (failed_wrap && wrapped && owned && second) {
            // Printed only when every step worked; otherwise the output lacks the line and the
            // match fails.
            fprintf(stderr, "numbers %u/%u %u/%u %u/%u\n", wrapped->GetId(),
                    wrapped->GetShareGroupId(), owned->GetId(), owned->GetShareGroupId(),
                    second->GetId(), second->GetShareGroupId());
          }
        }
        exit(0);
      },
      ::testing::ExitedWithCode(0), "numbers 1/1 2/1 3/2\n");
}

TEST(StandInGraphics3DTest, SwapCompletionRunsLaterNeverInsideTheCall) {
  StandInModule module;
  const int32_t attributes[] = {KX_GRAPHICS3DATTRIB_WIDTH, 16, KX_GRAPHICS3DATTRIB_HEIGHT, 16,
                                KX_GRAPHICS3DATTRIB_NONE};
  // Instance 7 is the one StandInModule registers; the empty Graphics3D means no sharing.
  kx::Graphics3D context(7, kx::Graphics3D(), attributes);
  ASSERT_FALSE(context.is_null());
  // The blocking form returns the final result directly, without a callback.
  EXPECT_EQ(context.SwapBuffers(KX_BlockUntilComplete()), KX_OK);
  int calls = 0;
  // A start value other than KX_OK, so the last check proves that the callback wrote it.
  int32_t result = 99;
  struct Done {
    static void Run(void* data, int32_t r) {
      auto* p = static_cast<std::pair<int*, int32_t*>*>(data);
      ++*p->first;
      *p->second = r;
    }
  };
  // Must outlive the pending swap, as the callback gets only its address.
  std::pair<int*, int32_t*> data(&calls, &result);
  EXPECT_EQ(context.SwapBuffers(KX_CompletionCallback{&Done::Run, &data}),
            KX_OK_COMPLETIONPENDING);
  EXPECT_EQ(calls, 0);
  // Completions wait in a queue until this call, so the count goes from 0 to 1 here.
  kxgl::RunPendingCompletions();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, KX_OK);
  EXPECT_TRUE(kxgl::DestroyContext(context.kx_resource()));
  // The handle is already gone, so a second destroy reports false.
  EXPECT_FALSE(kxgl::DestroyContext(context.kx_resource()));
}

}  // namespace
}  // namespace portgfx
}  // namespace orel
