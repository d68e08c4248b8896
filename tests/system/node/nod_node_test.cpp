/*
 * Exercises the node tree: path lookup and naming, son arrays, deletion order, generation-checked
 * handles, the collection queue and its modes, heartbeats, simulation entry, lost messages, thread
 * binding and loading sons from description files. TST_Node logs each destruction, explosion,
 * beat, enter, leave and configuration into s_events and runs optional hooks set by a test, so
 * most checks compare one joined event string. NodeTest registers the test classes in SetUp. Its
 * TearDown first empties the collection queue, then deletes the root and requires GetRoot to read
 * null. LoadSonsTest writes vfx/ship.des into the temporary directory and parses it into a fresh
 * root.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "des_file.h"
#include "mem_alloc.h"
#include "nod_handle.h"
#include "nod_message.h"
#include "nod_node.h"
#include "os_fatal.h"
#include "rti_class.h"
#include "sim_name.h"
#include "test_dir.h"

namespace
{
// Shared by every TST_Node; cleared in SetUp and again by tests just before the step they check.
std::vector<std::string> s_events;

// A null node prints as "-", so a destroyed node whose father was already released reads "father
// -".
std::string NameOf(const NOD_Node* _node) { return _node != nullptr ? _node->GetName().GetName() : "-"; }

// A node whose collection mode and reactions are set by the test and whose life is recorded.
class TST_Node : public NOD_Node
{
    RTI_DECLARE_CLASS(TST_Node)

public:
    ~TST_Node() override
    {
        // Recorded in the derived destructor, which runs before the NOD_Node destructor. The
        // father shown is therefore the one the node still had when its deletion began.
        s_events.push_back("delete " + NameOf(this) + " father " + NameOf(GetFather()));
        // The hook runs after the record, so any nodes it deletes are logged right after this one.
        if (m_onDelete)
            m_onDelete(this);
    }
    s32 GetGCMode() override { return m_gcMode; }
    void Explode() override
    {
        s_events.push_back("explode " + NameOf(this));
        if (m_onExplode)
            m_onExplode(this);
    }
    void HeartBeat() override
    {
        s_events.push_back("beat " + NameOf(this));
        if (m_onBeat)
            m_onBeat(this);
        // The node's own beat is recorded before the base beats its sons, giving the order root,
        // a, a1.
        NOD_Node::HeartBeat();
    }
    NOD_Message* ProcessMessage(NOD_Message* _message) override
    {
        if (_message->GetType() == NOD_Node_EnterSimulation::ID)
            s_events.push_back("enter " + NameOf(this));
        if (_message->GetType() == NOD_Node_LeaveSimulation::ID) {
            s_events.push_back("leave " + NameOf(this));
            // A stubborn node swallows the leave message before the base can take it out of the
            // simulation. The collection fatal test relies on this.
            if (m_stubborn) {
                delete _message;
                return nullptr;
            }
        }
        return NOD_Node::ProcessMessage(_message);
    }
    void ParseIniFile_CtxDes(DES_Section& _context, DES_Section& _data) override
    {
        // The event names the context section, as in "configure gun in child0".
        s_events.push_back("configure " + NameOf(this) + " in " + _context.GetName());
        NOD_Node::ParseIniFile_CtxDes(_context, _data);
    }
    // A node that carries children lists them beside its own keys.
    void ParseIniFile_Des(DES_Section& _data) override { LoadSons(_data); }

    // Tests change the mode per node through Make's argument or by assigning it directly.
    s32 m_gcMode = GC_DESTROY;
    bool m_stubborn = false;
    std::function<void(TST_Node*)> m_onBeat;
    std::function<void(TST_Node*)> m_onExplode;
    std::function<void(TST_Node*)> m_onDelete;
};
RTI_IMPLEMENT_CLASS(TST_Node, "NOD_Node")

// A registered class that is not a node: creating it by a node's class name must not happen.
s32 s_notANodeCount = 0;
class TST_NotANode : public RTI_Class
{
    RTI_DECLARE_CLASS(TST_NotANode)

public:
    // Counts constructions, so a test can show that asking CreateNode for this class never ran its
    // factory.
    TST_NotANode() { ++s_notANodeCount; }
};
RTI_IMPLEMENT_CLASS(TST_NotANode, "RTI_Class")

// Stands for a script node: the binding only asks the registry whether it is one.
class TST_ScriptNode : public NOD_Node
{
    RTI_DECLARE_CLASS(TST_ScriptNode)
};
RTI_IMPLEMENT_CLASS(TST_ScriptNode, "NOD_Script")

RTI_Class* NoFactory() { return nullptr; }

// Runs the body on a thread with a 256 KiB stack: far too small for a walk that takes a few
// hundred bytes of stack per tree level through thousands of levels, ample for one that does not.
void RunOnSmallStack(const std::function<void()>& _body)
{
    struct Start
    {
        // Adapts the std::function to the void*(*)(void*) signature pthread_create takes. The
        // pointer refers to the caller's argument, which lives until the join.
        static void* Run(void* _body)
        {
            (*(const std::function<void()>*)_body)();
            return nullptr;
        }
    };
    pthread_attr_t attributes;
    ASSERT_EQ(0, pthread_attr_init(&attributes));
    // 256 * 1024 = 262144 bytes of stack for the new thread.
    ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, 256 * 1024));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attributes, &Start::Run, (void*)&_body));
    // Joining before returning keeps _body alive for the thread's whole run. A failed ASSERT
    // returns early, before the join.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class NodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_events.clear();
        TST_Node::RegisterClassDefinition();
        TST_NotANode::RegisterClassDefinition();
    }
    void TearDown() override
    {
        // The collection runs before the root is deleted, so no queued entry outlives the tree.
        // The classes are unregistered in reverse order of registration.
        NOD_Node::GC_Collect();
        delete NOD_Node::GetRoot();
        EXPECT_EQ(nullptr, NOD_Node::GetRoot());
        TST_NotANode::UnregisterClassDefinition();
        TST_Node::UnregisterClassDefinition();
    }

    static TST_Node* Make(const char* _name, NOD_Node* _father = nullptr, s32 _gcMode = NOD_Node::GC_DESTROY)
    {
        // The cast relies on "tst_node" having been registered in SetUp.
        TST_Node* node = (TST_Node*)NOD_Node::CreateNode("tst_node", _name);
        node->m_gcMode = _gcMode;
        if (_father != nullptr)
            _father->AddSon(node);
        return node;
    }
    static TST_Node* MakeRoot()
    {
        TST_Node* root = Make("root");
        NOD_Node::SetRoot(root);
        return root;
    }
    static std::string Sons(const NOD_Node* _node)
    {
        std::string text;
        for (s32 i = 0; i < _node->GetNumOfSons(); ++i)
            text += (i ? " " : "") + NameOf(_node->GetSon(i));
        return text;
    }
    static std::string PathText(const SIM_Path& _path)
    {
        char text[SIM_Path::STRING_BYTES];
        _path.GetString(text, sizeof(text));
        return text;
    }
    std::string Events() const
    {
        std::string text;
        for (const std::string& event : s_events)
            text += event + "; ";
        return text;
    }
    bool Logged(const std::string& _line) const
    {
        // The trailing newline makes the text match a whole log line, not just the start of one.
        return m_dir.Read("log.txt").find(_line + "\n") != std::string::npos;
    }

    TST_TempDir m_dir;
};

TEST_F(NodeTest, FindWalksPathsFromRootOrNode)
{
    TST_Node* root = MakeRoot();
    TST_Node* a = Make("a", root);
    TST_Node* camera = Make("camera", root);
    TST_Node* dup1 = Make("dup", root);
    Make("DUP", root);
    TST_Node* b = Make("b", a);
    TST_Node* c = Make("c", b);
    TST_Node* d = Make("d", c);
    Make("e", d);

    struct Case
    {
        NOD_Node* from;
        const char* path;
        u32 prefix;
        NOD_Node* expected;
    };
    // With prefix 1, FindPrefix matches each name by its start. "cam" finds camera. "d" finds dup,
    // the earlier of dup and DUP, since case is ignored. "/A/b/C" walks a, b, c.
    const Case cases[] = {
        {a, "/", 0, root},
        {root, "", 0, nullptr},  // relative without names: not the node itself
        {a, ".", 0, a},
        {root, "..", 0, nullptr},
        {a, "..", 0, root},
        {root, "/a/b", 0, b},
        {c, "/A/B", 0, b},  // case does not matter
        {root, "a/b", 0, b},
        {a, "b/../b", 0, b},
        {root, "/a//b", 0, b},  // an empty name stays
        {root, "/a/./b", 0, b},
        {root, "/a/x", 0, nullptr},
        {root, "/x/b", 0, nullptr},  // fails at the first missing name
        {root, "/../a", 0, nullptr},
        {b, "../../camera", 0, camera},
        {root, "/a/b/c/d", 0, d},
        {root, "/a/b/c/d/e", 0, d},  // a path holds four names: the fifth is dropped
        {root, "dup", 0, dup1},      // the earlier of two equal names
        {root, "cam", 0, nullptr},
        {root, "cam", 1, camera},
        {root, "/A/b/C", 1, c},
        {root, "/x", 1, nullptr},
        {root, "d", 1, dup1},
    };
    for (const Case& test : cases) {
        const SIM_Path path(test.path);
        NOD_Node* found = test.prefix ? test.from->FindPrefix(path) : test.from->Find(path);
        EXPECT_EQ(test.expected, found) << NameOf(test.from) << " " << test.path << " prefix " << test.prefix;
    }

    NOD_Node* loose = NOD_Node::CreateNode("nod_node", "loose");
    // A node outside the tree still resolves absolute paths through the root.
    EXPECT_EQ(b, loose->Find(SIM_Path("/a/b")));  // absolute paths start at the root from anywhere
    NOD_Node::SetRoot(nullptr);
    // With no root, absolute paths find nothing, while relative ones still walk from the node.
    EXPECT_EQ(nullptr, a->Find(SIM_Path("/")));
    EXPECT_EQ(nullptr, a->Find(SIM_Path("/a")));
    EXPECT_EQ(b, a->Find(SIM_Path("b")));
    NOD_Node::SetRoot(root);
    delete loose;
}

TEST_F(NodeTest, GetPathNamesTheNodeFromTheRootUpToFourLevels)
{
    TST_Node* root = MakeRoot();
    TST_Node* a = Make("a", root);
    TST_Node* d = Make("d", Make("c", Make("b", a)));
    TST_Node* e = Make("e", d);

    EXPECT_EQ("/", PathText(root->GetPath()));
    EXPECT_TRUE(root->GetPath().IsAbsolute());
    EXPECT_EQ("/a", PathText(a->GetPath()));
    EXPECT_EQ("/a/b/c/d", PathText(d->GetPath()));
    EXPECT_EQ(d, root->Find(d->GetPath()));

    const SIM_Path deep = e->GetPath();
    // e is five levels down, deeper than the four names a path holds. GetPath returns an empty,
    // non-absolute path and logs why.
    EXPECT_EQ(0u, deep.GetDepth());
    EXPECT_EQ(0u, deep.IsAbsolute());
    EXPECT_TRUE(Logged("NOD_Node::GetPath() : node \"e\" is more than 4 levels below the root"));

    NOD_Node* loose = Make("loose");
    // A node with no way up to the root gets an empty path text.
    EXPECT_EQ("", PathText(loose->GetPath()));
    EXPECT_TRUE(Logged("NOD_Node::GetPath() : node \"loose\" is not under the root"));
    delete loose;
}

TEST_F(NodeTest, SonsKeepAttachOrderAndGrowByFour)
{
    TST_Node* father = Make("father");
    TST_Node* other = Make("other");
    TST_Node* s[5];
    const char* names[5] = {"s0", "s1", "s2", "s3", "s4"};
    for (s32 i = 0; i < 5; ++i) {
        s[i] = Make(names[i]);
        EXPECT_EQ(s[i], father->AddSon(s[i]));
        EXPECT_EQ(father, s[i]->GetFather());
        // The capacity is 4 for the first four sons and 8 at the fifth, so the array grows by
        // four.
        EXPECT_EQ(i < 4 ? 4 : 8, father->GetSonCapacity()) << i;
    }
    EXPECT_EQ("s0 s1 s2 s3 s4", Sons(father));

    father->AddSon(s[1]);  // already a son: moves to the end
    EXPECT_EQ("s0 s2 s3 s4 s1", Sons(father));
    other->AddSon(s[2]);  // leaves the old father, the others keep their order
    EXPECT_EQ("s0 s3 s4 s1", Sons(father));
    EXPECT_EQ("s2", Sons(other));
    EXPECT_EQ(other, s[2]->GetFather());

    // SubSon returns its argument even when that node belongs to another father, and changes
    // nothing.
    EXPECT_EQ(s[2], father->SubSon(s[2]));  // a son of another father: nothing happens
    EXPECT_EQ(other, s[2]->GetFather());
    EXPECT_EQ("s0 s3 s4 s1", Sons(father));
    EXPECT_EQ(s[0], father->SubSon(s[0]));
    EXPECT_EQ(nullptr, s[0]->GetFather());
    EXPECT_EQ("s3 s4 s1", Sons(father));
    EXPECT_EQ(nullptr, father->SubSon(nullptr));
    EXPECT_EQ(nullptr, father->AddSon(nullptr));
    EXPECT_EQ(3, father->GetNumOfSons());
    EXPECT_EQ(8, father->GetSonCapacity());  // never shrinks

    // Indices past the end and negative indices both give null and are logged.
    EXPECT_EQ(nullptr, father->GetSon(3));
    EXPECT_EQ(nullptr, father->GetSon(-1));
    EXPECT_TRUE(Logged("NOD_Node::GetSon() : node \"father\" has no son 3"));
    EXPECT_TRUE(Logged("NOD_Node::GetSon() : node \"father\" has no son -1"));

    // s[0] was detached, so it must be deleted on its own. Deleting father also deletes s3, s4 and
    // s1.
    delete s[0];
    delete father;
    delete other;
}

TEST_F(NodeTest, AddSonRefusesTheNodeItselfAndItsAncestors)
{
    TST_Node* root = MakeRoot();
    TST_Node* a = Make("a", root);
    TST_Node* b = Make("b", a);
    Make("x", root);

    // Each refused move walks the target's ancestor chain: a would be its own son, and root and a
    // are ancestors of b. Nothing moves.
    EXPECT_EQ(nullptr, a->AddSon(a));
    EXPECT_EQ(nullptr, b->AddSon(root));
    EXPECT_EQ(nullptr, b->AddSon(a));
    EXPECT_EQ(root, a->GetFather());
    EXPECT_EQ(a, b->GetFather());
    EXPECT_EQ(nullptr, root->GetFather());
    EXPECT_EQ("a x", Sons(root));
    EXPECT_EQ("b", Sons(a));
    EXPECT_TRUE(Logged("NOD_Node::AddSon() : node \"a\" cannot become a son of \"a\", it would contain itself"));
    EXPECT_TRUE(Logged("NOD_Node::AddSon() : node \"root\" cannot become a son of \"b\", it would contain itself"));
    EXPECT_TRUE(Logged("NOD_Node::AddSon() : node \"a\" cannot become a son of \"b\", it would contain itself"));

    // Moving a descendant up is allowed. a goes to the end of root's sons, and then b leaves a for
    // root, giving "x a b".
    EXPECT_EQ(a, root->AddSon(a));  // a descendant may still move up
    EXPECT_EQ(b, root->AddSon(b));
    EXPECT_EQ("x a b", Sons(root));
}

TEST_F(NodeTest, DeletionDetachesFromFatherAndDeletesSonsWithoutFather)
{
    TST_Node* root = MakeRoot();
    TST_Node* a = Make("a", root);
    TST_Node* b = Make("b", root);
    Make("c", root);
    Make("b1", b);
    Make("b2", b);
    // The handles are taken before deletion, so they can be decoded afterwards.
    const u32 handleB = NOD_GetHandle(b);
    const u32 handleA = NOD_GetHandle(a);

    // b's own event still shows father root, because the derived destructor runs first. Its sons
    // show "-": they were released before being deleted.
    delete b;
    EXPECT_EQ("a c", Sons(root));
    // Sons are deleted in order after their father let go of them.
    EXPECT_EQ("delete b father root; delete b1 father -; delete b2 father -; ", Events());
    EXPECT_EQ(nullptr, NOD_FromHandle(handleB));
    EXPECT_EQ(a, NOD_FromHandle(handleA));

    s_events.clear();
    delete root;
    // Deleting the root also clears the root pointer.
    EXPECT_EQ(nullptr, NOD_Node::GetRoot());
    EXPECT_EQ("delete root father -; delete a father -; delete c father -; ", Events());
    EXPECT_EQ(nullptr, NOD_FromHandle(handleA));
}

TEST_F(NodeTest, CreateNodeMakesRegisteredNodeClassesOnly)
{
    // Class lookup ignores case. A new node has no father, is not in the simulation, has no sons,
    // and has thread id -1 and load record -1.
    NOD_Node* node = NOD_Node::CreateNode("NOD_NODE", "plain");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(NOD_Node::GetStaticClassDefinition(), node->GetClassDefinition());
    EXPECT_STREQ("plain", node->GetName().GetName());
    EXPECT_EQ(nullptr, node->GetFather());
    EXPECT_FALSE(node->IsInSimulation());
    EXPECT_EQ(0, node->GetNumOfSons());
    EXPECT_EQ(-1, node->GetThreadId());
    EXPECT_EQ(-1, node->GetLoadRecord());
    delete node;

    // A null name gives an empty name, not a failure.
    node = NOD_Node::CreateNode("tst_node", nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(TST_Node::GetStaticClassDefinition(), node->GetClassDefinition());
    EXPECT_STREQ("", node->GetName().GetName());
    delete node;

    // An unknown class, a null class name, a registered class that is not a node and another
    // non-node class all give null.
    EXPECT_EQ(nullptr, NOD_Node::CreateNode("nod_nothing", "x"));
    EXPECT_EQ(nullptr, NOD_Node::CreateNode(nullptr, "x"));
    EXPECT_EQ(nullptr, NOD_Node::CreateNode("tst_notanode", "x"));
    EXPECT_EQ(nullptr, NOD_Node::CreateNode("sim_name", "x"));
    ASSERT_NE(nullptr, TST_NotANode::GetStaticClassDefinition());
    EXPECT_EQ(0, s_notANodeCount);  // the foreign factory never ran

    // Bytes in use are compared around the fatal for the 15-character name, so whatever was
    // allocated for the node must have been freed when the name was refused.
    const u32 inUse = MEM_GetBytesInUse();
    EXPECT_FATAL(NOD_Node::CreateNode("nod_node", "fifteen_chars__"), "SIM_Name::oparator=() : name too long",
                 "fifteen_chars__");
    EXPECT_EQ(inUse, MEM_GetBytesInUse());  // nothing left behind
}

TEST_F(NodeTest, HandlesDecodeToNullOnceTheNodeIsGone)
{
    // Handle 0 stands for null both ways. An all-ones handle also decodes to null.
    EXPECT_EQ(0u, NOD_GetHandle(nullptr));
    EXPECT_EQ(nullptr, NOD_FromHandle(0));
    EXPECT_EQ(nullptr, NOD_FromHandle(0xFFFFFFFFu));

    NOD_Node* node = Make("old");
    const u32 handle = NOD_GetHandle(node);
    EXPECT_NE(0u, handle);
    EXPECT_EQ(handle, node->GetHandle());
    EXPECT_EQ(node, NOD_FromHandle(handle));
    delete node;
    EXPECT_EQ(nullptr, NOD_FromHandle(handle));

    // Fill nodes until one sits in the old slot: the old handle must not reach it.
    std::vector<NOD_Node*> nodes;
    NOD_Node* heir = nullptr;
    const u32 slotMask = NOD_HANDLE_SLOT_MASK;
    // Up to 16000 nodes are made, until one lands in the freed slot. Each new handle must differ
    // from the old one, even in that slot.
    for (s32 i = 0; i < 16000 && heir == nullptr; ++i) {
        NOD_Node* fresh = NOD_Node::CreateNode("nod_node", "fresh");
        nodes.push_back(fresh);
        EXPECT_NE(handle, NOD_GetHandle(fresh));
        // Equal slot bits mean the slot was reused; only the generation bits can tell the two
        // handles apart.
        if ((NOD_GetHandle(fresh) & slotMask) == (handle & slotMask))
            heir = fresh;
    }
    ASSERT_NE(nullptr, heir);
    EXPECT_EQ(nullptr, NOD_FromHandle(handle));
    EXPECT_EQ(heir, NOD_FromHandle(NOD_GetHandle(heir)));
    for (NOD_Node* fresh : nodes)
        delete fresh;
}

TEST_F(NodeTest, AReusedSlotNeverRevivesAStaleHandle)
{
    // Take every slot on the free list, so that the slot of the next node freed is the only
    // one that comes back (a fresh slot is the first with generation 0).
    std::vector<NOD_Node*> holders;
    NOD_Node* node = nullptr;
    // New nodes are made until one gets generation 0, that is, a slot never used before. Every
    // reusable slot is then held in holders.
    while (node == nullptr || (NOD_GetHandle(node) >> NOD_HANDLE_SLOT_BITS) != 0) {
        node = new NOD_Node();
        holders.push_back(node);
    }
    // The node in the untouched slot is taken out of holders, because the loop below deletes it
    // and makes it again over and over.
    holders.pop_back();
    const u32 slot = NOD_GetHandle(node) & NOD_HANDLE_SLOT_MASK;

    // The handles of every 4096th life of the slot: with a 12-bit generation each of them
    // named the node living in the slot now.
    std::vector<u32> stale;
    for (u32 generation = 0;; ++generation) {
        const u32 handle = NOD_GetHandle(node);
        // With every other slot held, each deletion and new allocation must land in the same slot,
        // one generation higher.
        ASSERT_EQ(slot, handle & NOD_HANDLE_SLOT_MASK) << generation;
        ASSERT_EQ(generation, handle >> NOD_HANDLE_SLOT_BITS);
        if (generation % 4096 == 0) {
            for (u32 old : stale)
                ASSERT_EQ(nullptr, NOD_FromHandle(old)) << generation;
            stale.push_back(handle);
        }
        if (generation == NOD_HANDLE_LAST_GENERATION)
            break;
        delete node;
        node = new NOD_Node();
    }
    // Generations 0, 4096, ..., 61440 give 16 entries, so the last generation lies between 61440
    // and 65535.
    EXPECT_EQ(16u, stale.size());
    const u32 last = NOD_GetHandle(node);
    EXPECT_EQ(node, NOD_FromHandle(last));

    // After its last generation the slot is retired, not started over at generation 0.
    delete node;
    stale.push_back(last);
    // Three new nodes in a row get other slots and decode correctly, while every handle that ever
    // named the retired slot stays null.
    for (s32 i = 0; i < 3; ++i) {
        NOD_Node* heir = new NOD_Node();
        EXPECT_NE(slot, NOD_GetHandle(heir) & NOD_HANDLE_SLOT_MASK);
        EXPECT_EQ(heir, NOD_FromHandle(NOD_GetHandle(heir)));
        for (u32 old : stale)
            EXPECT_EQ(nullptr, NOD_FromHandle(old));
        delete heir;
    }
    for (NOD_Node* holder : holders)
        delete holder;
}

TEST_F(NodeTest, TeardownTakesTheSameOrderAtEveryDepth)
{
    // root: a (a1 (a1x), a2), b; "other" (o1) is a tree of its own that a1's destructor deletes.
    const struct
    {
        const char* action;
        bool collect;
        bool nested;
        const char* events;
    } rows[] = {
        {"delete", false, false, "delete a father root; delete a1 father -; delete a1x father -; delete a2 father -; "},
        {"delete, another tree deleted from inside", false, true,
         "delete a father root; delete a1 father -; delete other father -; delete o1 father -; "
         "delete a1x father -; delete a2 father -; "},
        {"collect", true, false, "delete a1x father -; delete a1 father -; delete a2 father -; delete a father -; "},
        {"collect, another tree deleted from inside", true, true,
         "delete a1x father -; delete a1 father -; delete other father -; delete o1 father -; "
         "delete a2 father -; delete a father -; "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        TST_Node* root = MakeRoot();
        TST_Node* a = Make("a", root);
        TST_Node* a1 = Make("a1", a);
        Make("a1x", a1);
        Make("a2", a);
        Make("b", root);
        TST_Node* other = Make("other");
        Make("o1", other);
        if (row.nested)
            a1->m_onDelete = [other](TST_Node*) { delete other; };
        s_events.clear();
        if (row.collect) {
            NOD_Node::GC_AddNode(a);
            NOD_Node::GC_Collect();
        } else {
            delete a;
        }
        EXPECT_EQ(row.events, Events());
        // The sibling b is untouched in every row.
        EXPECT_EQ("b", Sons(root));
        if (!row.nested)
            delete other;
        delete root;
    }
}

TEST_F(NodeTest, DeepChainsAreDeletedAndCollectedOnASmallStack)
{
    // Close to as deep as the pools allow: each level takes a segment of the 8192 that hold
    // plain nodes and one for its son array.
    const u32 depth = 8000;
    for (const bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collect" : "delete");
        std::vector<u32> handles;
        NOD_Node* top = nullptr;
        // Each new node becomes the father of the previous top, so the top node ends up 8000
        // levels above the bottom one. All handles are kept to check afterwards.
        for (u32 i = 0; i < depth; ++i) {
            NOD_Node* node = new NOD_Node();
            if (top != nullptr)
                node->AddSon(top);  // built from the bottom: no ancestor chain to check
            handles.push_back(NOD_GetHandle(node));
            top = node;
        }
        // The deletion or collection of the whole chain runs on the 256 KiB stack, so a walk that
        // recursed once per level could not finish there.
        RunOnSmallStack([top, collect] {
            if (collect) {
                NOD_Node::GC_AddNode(top);
                NOD_Node::GC_Collect();
            } else {
                delete top;
            }
        });
        u32 alive = 0;
        // All 8000 handles must decode to null: every level was deleted.
        for (u32 handle : handles)
            alive += NOD_FromHandle(handle) != nullptr ? 1 : 0;
        EXPECT_EQ(0u, alive);
    }
}

TEST_F(NodeTest, HeartBeatRunsSonsInOrderReReadingTheArray)
{
    TST_Node* root = MakeRoot();
    TST_Node* a = Make("a", root);
    Make("a1", a);
    TST_Node* b = Make("b", root);
    Make("c", root);
    Make("d", root);

    // late is appended after d while b beats. Because the sons array is read again at each index,
    // late still beats in the same pass.
    b->m_onBeat = [](TST_Node* _node) { _node->GetFather()->AddSon(Make("late")); };  // runs in this pass
    root->HeartBeat();
    EXPECT_EQ("beat root; beat a; beat a1; beat b; beat c; beat d; beat late; ", Events());

    s_events.clear();
    // b detaches itself during its beat. c shifts into b's index, the walk moves on to the next
    // index, which is now d, and c misses this pass. b is deleted by hand because it left the
    // tree.
    b->m_onBeat = [](TST_Node* _node) { _node->GetFather()->SubSon(_node); };  // c moves into b's index
    root->HeartBeat();
    EXPECT_EQ("beat root; beat a; beat a1; beat b; beat d; beat late; ", Events());
    delete b;
}

TEST_F(NodeTest, EnterAndLeaveSonsTellEachSonOnceInOrder)
{
    TST_Node* root = MakeRoot();
    TST_Node* a = Make("a", root);
    TST_Node* a1 = Make("a1", a);
    TST_Node* b = Make("b", root);
    TST_Node* c = Make("c", root);

    // The sons' own handlers decide what reaches their sons: the base node tells none.
    NOD_EnterSons(*root);
    EXPECT_EQ("enter a; enter b; enter c; ", Events());
    for (const TST_Node* node : {a, b, c})
        EXPECT_TRUE(node->IsInSimulation()) << NameOf(node);
    EXPECT_FALSE(root->IsInSimulation());
    EXPECT_FALSE(a1->IsInSimulation());

    s_events.clear();
    NOD_LeaveSons(*root);
    EXPECT_EQ("leave a; leave b; leave c; ", Events());
    for (const TST_Node* node : {a, b, c})
        EXPECT_FALSE(node->IsInSimulation()) << NameOf(node);

    s_events.clear();
    NOD_EnterSons(*a1);  // no sons: nothing to tell
    EXPECT_EQ("", Events());
}

TEST_F(NodeTest, CollectionTakesLastQueuedFirstAndSonsFirst)
{
    TST_Node* root = MakeRoot();
    TST_Node* x = Make("x", root);
    Make("x1", x);
    Make("x2", x);
    TST_Node* y = Make("y", root);
    TST_Node* z = Make("z", root);
    TST_Node* gone = Make("gone", root);

    NOD_Node::GC_AddNode(x);
    NOD_Node::GC_AddNode(y);
    // The duplicate x is not queued twice, so the count is 4: x, y, gone, z.
    NOD_Node::GC_AddNode(x);  // already queued
    NOD_Node::GC_AddNode(gone);
    NOD_Node::GC_AddNode(z);
    EXPECT_EQ(4, NOD_Node::GC_GetCount());
    delete gone;  // its entry reads null and is skipped
    s_events.clear();

    // Entries are taken from the end: z, then y, then x, whose sons x1 and x2 go before x itself.
    // gone's entry is skipped.
    NOD_Node::GC_Collect();
    EXPECT_EQ(0, NOD_Node::GC_GetCount());
    EXPECT_EQ("delete z father -; delete y father -; delete x1 father -; delete x2 father -; delete x father -; ",
              Events());
    EXPECT_EQ("", Sons(root));
}

TEST_F(NodeTest, CollectionExplodesAndLeavesNodesInSimulation)
{
    TST_Node* root = MakeRoot();
    TST_Node* live = Make("live", root);
    TST_Node* idle = Make("idle", root);
    TST_Node* later = Make("later", root);
    live->SetFlags(NOD_Node::FLAG_IN_SIMULATION);
    // Collecting live explodes it, sends it leave and only then deletes it. later is queued during
    // the explosion and is taken next, before idle, which was queued earlier.
    live->m_onExplode = [later](TST_Node*) { NOD_Node::GC_AddNode(later); };  // queued while collecting

    NOD_Node::GC_AddNode(idle);
    NOD_Node::GC_AddNode(live);
    NOD_Node::GC_Collect();
    EXPECT_EQ("explode live; leave live; delete live father -; delete later father -; delete idle father -; ",
              Events());

    TST_Node* stubborn = Make("stubborn", root);
    stubborn->SetFlags(NOD_Node::FLAG_IN_SIMULATION);
    stubborn->m_stubborn = true;
    NOD_Node::GC_AddNode(stubborn);
    // The stubborn node stays in the simulation after leave, so the collection stops with a fatal
    // and leaves it attached to root.
    EXPECT_FATAL(NOD_Node::GC_Collect(), "GC_Rekursion(NOD_Node* _Node)", "Node still in simlation stubborn");
    EXPECT_EQ(root, stubborn->GetFather());
}

TEST_F(NodeTest, CollectionModesMoveKeepOrRefuse)
{
    TST_Node* root = MakeRoot();
    TST_Node* mover = Make("mover", root, NOD_Node::GC_MOVE_TO_GARBAGE);
    // Both calls are inside the fatal check. With no "/garbage" node to move into, the collection
    // stops and mover stays under root.
    EXPECT_FATAL((NOD_Node::GC_AddNode(mover), NOD_Node::GC_Collect()), "NOD_Node::GC_Rekursion()",
                 "garbage node not found");
    EXPECT_EQ(root, mover->GetFather());

    TST_Node* garbage = Make("garbage", root, NOD_Node::GC_KEEP);
    TST_Node* kept = Make("kept", root, NOD_Node::GC_KEEP);
    Make("old", garbage);
    // A kept node stays where it is. mover goes to the end of garbage's sons, is not deleted, and
    // still beats under its new father.
    NOD_Node::GC_AddNode(kept);
    NOD_Node::GC_AddNode(mover);
    NOD_Node::GC_Collect();
    EXPECT_EQ("", Events());
    EXPECT_EQ("garbage kept", Sons(root));
    EXPECT_EQ("old mover", Sons(garbage));  // attached last, still alive and beating
    root->HeartBeat();
    EXPECT_EQ("beat root; beat garbage; beat old; beat mover; beat kept; ", Events());

    // Mode 3 matches no handled mode: the collection stops with the illegal state fatal and the
    // node stays attached.
    TST_Node* odd = Make("odd", root, 3);
    NOD_Node::GC_AddNode(odd);
    EXPECT_FATAL(NOD_Node::GC_Collect(), "NOD_Node::GC_Rekursion()", "illegal gc state");
    EXPECT_EQ(root, odd->GetFather());
}

TEST_F(NodeTest, CollectionStepsPastSonsThatStay)
{
    TST_Node* root = MakeRoot();
    TST_Node* garbage = Make("garbage", root, NOD_Node::GC_KEEP);

    // A kept son would otherwise be taken again forever; it dies with its father.
    TST_Node* father = Make("father", root);
    Make("k1", father, NOD_Node::GC_KEEP);
    Make("gone", father);
    Make("k2", father, NOD_Node::GC_KEEP);
    // gone is deleted before father, then k1 and k2 die with father because father deletes its
    // remaining sons. The walk steps past kept sons instead of taking them again.
    NOD_Node::GC_AddNode(father);
    NOD_Node::GC_Collect();
    EXPECT_EQ("delete gone father -; delete father father -; delete k1 father -; delete k2 father -; ", Events());

    // Sons of "/garbage" that move to "/garbage" go to the end of the array being walked.
    Make("m1", garbage, NOD_Node::GC_MOVE_TO_GARBAGE);
    Make("m2", garbage, NOD_Node::GC_MOVE_TO_GARBAGE);
    // Moving m1 and m2 into garbage appends them to the array being walked. Stepping past them
    // ends the walk and leaves their order "m1 m2".
    NOD_Node::GC_AddNode(garbage);
    NOD_Node::GC_Collect();
    EXPECT_EQ("m1 m2", Sons(garbage));

    // "/garbage" itself in mode 1 cannot become its own son: it stays where it is.
    garbage->m_gcMode = NOD_Node::GC_MOVE_TO_GARBAGE;
    // AddSon refuses garbage as its own son, so a move-mode garbage node keeps its place.
    NOD_Node::GC_AddNode(garbage);
    NOD_Node::GC_Collect();
    EXPECT_EQ(root, garbage->GetFather());
    EXPECT_EQ("m1 m2", Sons(garbage));
}

TEST_F(NodeTest, QueueHoldsAtMost1024Nodes)
{
    std::vector<NOD_Node*> nodes;
    for (s32 i = 0; i < NOD_Node::GC_QUEUE_SIZE; ++i) {
        nodes.push_back(Make("q"));
        NOD_Node::GC_AddNode(nodes.back());
    }
    EXPECT_EQ(1024, NOD_Node::GC_GetCount());
    NOD_Node* extra = Make("extra");
    // The 1025th entry stops with "gc overflow".
    EXPECT_FATAL(NOD_Node::GC_AddNode(extra), "NOD_Node::GC_AddNode()", "gc overflow");
    // The full test comes before the duplicate search.
    EXPECT_FATAL(NOD_Node::GC_AddNode(nodes.front()), "NOD_Node::GC_AddNode()", "gc overflow");
    // All 1024 queued nodes are deleted, one event each.
    NOD_Node::GC_Collect();
    EXPECT_EQ(0, NOD_Node::GC_GetCount());
    EXPECT_EQ(1024u, s_events.size());
    delete extra;
}

TEST_F(NodeTest, LostMessagesAreLoggedAndDeleted)
{
    NOD_Node* node = Make("n");
    // Type 2000 has a prototype, so the log shows its name. 9002 has none and shows "?". Both
    // messages are deleted, as the unchanged byte count shows.
    const NOD_MessagePrototype* prototype = NOD_MessagePrototype::Find(2000);
    ASSERT_NE(nullptr, prototype);
    const u32 inUse = MEM_GetBytesInUse();
    EXPECT_EQ(nullptr, node->ProcessMessage(new NOD_Message(2000)));
    EXPECT_EQ(nullptr, node->ProcessMessage(new NOD_Message(9002)));
    EXPECT_EQ(inUse, MEM_GetBytesInUse());
    EXPECT_TRUE(Logged(std::string("NOD_Node::ProcessMessage() : node \"n\" received lost message of type 2000 [") +
                       prototype->GetName() + "]."));
    EXPECT_TRUE(Logged("NOD_Node::ProcessMessage() : node \"n\" received lost message of type 9002 [?]."));

    // Clone gives null and logs an error line.
    EXPECT_EQ(nullptr, node->Clone());
    EXPECT_TRUE(Logged("ERROR: deep clone of node \"n\" called"));
    delete node;
}

NOD_Node* s_deliveredTo = nullptr;
u32 s_deliveredQueued = 0;
s32 s_deliveredThread = 0;
// Replaces the thread delivery: it records the script node, the queued flag and the thread id, and
// returns the event unchanged, so the test can compare SendToThread's result.
NOD_Message* RecordDelivery(NOD_Node* _script, NOD_Message* _event, u32 _queued, s32 _thread)
{
    s_deliveredTo = _script;
    s_deliveredQueued = _queued;
    s_deliveredThread = _thread;
    return _event;
}

TEST_F(NodeTest, ThreadBindingReachesOnlyLiveScriptNodes)
{
    RTI_ClassDefinition* scriptRecord = nullptr;
    // A NOD_Script definition is registered only if none exists, so that TST_ScriptNode has a
    // base. scriptRecord stays null otherwise, which makes the final delete do nothing.
    if (RTI_ClassDefinition::Find("NOD_Script") == nullptr)
        scriptRecord = new RTI_ClassDefinition("NOD_Node", "NOD_Script", &NoFactory, 0);
    TST_ScriptNode::RegisterClassDefinition();
    ASSERT_NE(nullptr, TST_ScriptNode::GetStaticClassDefinition()->GetBaseDefinition());
    // The previous delivery is saved here and restored at the end.
    const NOD_Node::ThreadDelivery previous = NOD_Node::SetThreadDelivery(&RecordDelivery);

    NOD_Node* node = Make("n");
    NOD_Node* plain = Make("plain");
    NOD_Node* script = new TST_ScriptNode();
    // A node whose class is not NOD_Script is refused with a fatal, and nothing is bound.
    EXPECT_FATAL(node->BindThread(plain, 1), "NOD_Node::BindThread()", "node is not a script node");
    EXPECT_FALSE(node->IsThreadBound());

    node->BindThread(script, 7);
    EXPECT_TRUE(node->IsThreadBound());
    EXPECT_EQ(script, node->GetScriptNode());
    NOD_Message* event = new NOD_Message(2000);
    // The bound script, the queued flag 1 and thread 7 reach the delivery unchanged.
    EXPECT_EQ(event, node->SendToThread(event, 1));
    EXPECT_EQ(script, s_deliveredTo);
    EXPECT_EQ(1u, s_deliveredQueued);
    EXPECT_EQ(7, s_deliveredThread);
    delete event;

    delete script;  // the binding lets go by itself
    EXPECT_FALSE(node->IsThreadBound());
    s_deliveredTo = nullptr;
    // After the unbinding, SendToThread gives null and never calls the delivery.
    EXPECT_EQ(nullptr, node->SendToThread(new NOD_Message(2000), 0));
    EXPECT_EQ(nullptr, s_deliveredTo);

    node->BindThread(nullptr, 3);
    // Binding to a null script leaves the thread id at -1, whatever id is passed.
    EXPECT_EQ(-1, node->GetThreadId());

    delete node;
    delete plain;
    NOD_Node::SetThreadDelivery(previous);
    TST_ScriptNode::UnregisterClassDefinition();
    delete scriptRecord;
}

class LoadSonsTest : public NodeTest
{
protected:
    TST_Node* LoadShip(const std::string& _text)
    {
        // The file is written under "vfx", while parsing names it as plain "ship.des". Each call
        // makes a new root, so callers delete the previous one first.
        m_dir.Write("vfx/ship.des", _text);
        TST_Node* ship = MakeRoot();
        ship->ParseIniFile_File("ship.des");
        return ship;
    }
};

TEST_F(LoadSonsTest, ChildrenAreCreatedAttachedAndConfigured)
{
    m_dir.Write("vfx/lamp.des", "[Lamp] { Power = 3 }\n");
    TST_Node* ship = LoadShip(R"([Child0]
{
    NameCLA = "tst_node"
    NameSON = "gun"
}
[Child1]
{
    NameOSD = "lamp.des"
    NameCLA = "NOD_Node"
    NameSON = "light"
}
[Child3]
{
    NameCLA = "tst_node"
    NameSON = "never"
}
)");
    // Child3 is never made: the list ends at the missing Child2. light is a plain NOD_Node, so
    // only gun logs a configure event. The log lines show that light read both ship.des and its
    // own lamp.des.
    EXPECT_EQ("gun light", Sons(ship));
    EXPECT_EQ(TST_Node::GetStaticClassDefinition(), ship->GetSon(0)->GetClassDefinition());
    EXPECT_EQ(NOD_Node::GetStaticClassDefinition(), ship->GetSon(1)->GetClassDefinition());
    EXPECT_FALSE(ship->GetSon(0)->IsInSimulation());
    EXPECT_EQ("configure gun in child0; ", Events());
    EXPECT_TRUE(Logged("node \"gun\" received parse ini file(\"vfx\\ship.des\", \"vfx\\ship.des\")"));
    EXPECT_TRUE(Logged("node \"light\" received parse ini file(\"vfx\\ship.des\", \"vfx\\lamp.des\")"));

    NOD_Node* plain = NOD_Node::CreateNode("nod_node", "plain");
    plain->ParseIniFile_File("lamp.des");
    // A node parsing a file directly logs one file, not a pair.
    EXPECT_TRUE(Logged("node \"plain\" received parse ini file(\"vfx\\lamp.des\")"));
    delete plain;
}

// A son's description file is named as the program opens it: under "vfx\", one backslash between
// folders however its NameOSD spells them (either separator, a leading one, a run of them), in
// the log line of the son that reads it and in the refusal of one that is missing.
TEST_F(LoadSonsTest, ASonsFileIsNamedWithOneBackslashBetweenFolders)
{
    const char* const notFound = "NOD_Node::ParseIniFile() : file not found or syntax error in des file";
    m_dir.Write("vfx/osd/h/leaf.osd", "[Leaf] { Power = 3 }\n");
    // Forward slashes, backslashes, leading separators and runs of them all resolve to
    // "vfx\osd\h\leaf.osd".
    const char* const spellings[] = {"osd/h/", "osd\\h\\", "osd\\h/", "/osd/h/", "\\osd//h/"};
    u32 index = 0;
    for (const char* folder : spellings) {
        SCOPED_TRACE(folder);
        const std::string son = "leaf" + std::to_string(index++);
        auto child = [&](const char* _file) {
            return "[Child0]\n{\n NameCLA = \"NOD_Node\"\n NameSON = \"" + son + "\"\n NameOSD = \"" + folder + _file +
                   "\"\n}\n";
        };
        LoadShip(child("leaf.osd"));
        EXPECT_TRUE(
            Logged("node \"" + son + "\" received parse ini file(\"vfx\\ship.des\", \"vfx\\osd\\h\\leaf.osd\")"));
        delete NOD_Node::GetRoot();
        // A missing son file is reported under the same spelling in the fatal.
        EXPECT_FATAL(LoadShip(child("gone.osd")), notFound, "vfx\\osd\\h\\gone.osd");
        delete NOD_Node::GetRoot();
    }
}

TEST_F(LoadSonsTest, AtMostThirtyTwoChildren)
{
    std::string text;
    // Sections Child0 to Child32 make 33 entries. Only 32 sons are made: the last entry is
    // ignored.
    for (s32 i = 0; i <= 32; ++i)
        text += "[Child" + std::to_string(i) + "]\n{\n NameCLA = \"nod_node\"\n NameSON = \"c" + std::to_string(i) +
                "\"\n}\n";
    TST_Node* ship = LoadShip(text);
    EXPECT_EQ(32, ship->GetNumOfSons());
    EXPECT_STREQ("c31", ship->GetSon(31)->GetName().GetName());
    // An empty section adds nothing and leaves the 32 sons as they are.
    ship->LoadSons(DES_Section());  // a section of no file lists nothing
    EXPECT_EQ(32, ship->GetNumOfSons());
}

// A son whose own description lists sons again.
class TST_Carrier : public TST_Node
{
    RTI_DECLARE_CLASS(TST_Carrier)

public:
    // Loads sons from each description it is given, so every carrier in a chain reads the next
    // file.
    void ParseIniFile_CtxDes(DES_Section& /*_context*/, DES_Section& _data) override { LoadSons(_data); }
};
RTI_IMPLEMENT_CLASS(TST_Carrier, "TST_Node")

TEST_F(LoadSonsTest, ADescriptionAmongItsOwnChildrenIsRefused)
{
    TST_Carrier::RegisterClassDefinition();
    ASSERT_EQ(TST_Node::GetStaticClassDefinition(), TST_Carrier::GetStaticClassDefinition()->GetBaseDefinition());
    auto child = [](const std::string& _file) {
        return "[Child0]\n{\n NameCLA = \"tst_carrier\"\n NameOSD = \"" + _file + "\"\n}\n";
    };
    // Four generations below the ship are read; a fifth list inside them is one too many.
    for (s32 level = 1; level <= 4; ++level)
        m_dir.Write("vfx/level" + std::to_string(level) + ".des",
                    level == 4 ? std::string("[Lamp] { Power = 3 }\n")
                               : child("level" + std::to_string(level + 1) + ".des"));
    // level0.des adds one more carrier above level1, making the chain five lists deep. It is
    // refused while reading level3.des.
    m_dir.Write("vfx/level0.des", child("level1.des"));
    for (s32 round = 0; round < 2; ++round) {
        TST_Node* ship = LoadShip(child("level1.des"));
        NOD_Node* deepest = ship;
        for (s32 level = 1; level <= 4; ++level) {
            ASSERT_EQ(1, deepest->GetNumOfSons()) << level;
            deepest = deepest->GetSon(0);
        }
        EXPECT_EQ(0, deepest->GetNumOfSons());
        delete ship;

        EXPECT_FATAL(LoadShip(child("level0.des")), "NOD_Node::LoadSons()",
                     "children nested too deep in des file \"vfx\\level3.des\"");
        delete NOD_Node::GetRoot();
        // A ship listing itself repeats ship.des until the nesting limit, and the refusal names
        // ship.des.
        EXPECT_FATAL(LoadShip(child("ship.des")), "NOD_Node::LoadSons()",
                     "children nested too deep in des file \"vfx\\ship.des\"");
        delete NOD_Node::GetRoot();
        // The second round shows the count of lists being read unwound with each error.
    }
    TST_Carrier::UnregisterClassDefinition();
}

// A son that holds as many bytes as its description's "Bytes" says, and lists sons of its own.
class TST_Heavy : public TST_Node
{
    RTI_DECLARE_CLASS(TST_Heavy)

public:
    ~TST_Heavy() override { MEM_Free(m_block); }
    void ParseIniFile_CtxDes(DES_Section& /*_context*/, DES_Section& _data) override
    {
        s32 bytes = 0;
        _data.GetS32("Bytes", &bytes);
        m_block = MEM_AllocOrDie((u32)bytes, "TST_Heavy");
        LoadSons(_data);
    }
    void* m_block = nullptr;
};
RTI_IMPLEMENT_CLASS(TST_Heavy, "TST_Node")

// The sons of one description, however deep, hold at most NOD_Node::MAX_SONS_BYTES: the son
// whose making passes it, the last of a list too, is refused with its key, its file, the
// outermost file and the bytes, so that no more than one son beyond the budget is ever made.
TEST_F(LoadSonsTest, TheSonsOfOneDescriptionHoldAtMostTheirBudget)
{
    TST_Heavy::RegisterClassDefinition();
    TST_Carrier::RegisterClassDefinition();
    // Builds _count sections Child0 and up, each a tst_heavy of _bytes bytes.
    auto heavy = [](s32 _count, s32 _bytes) {
        std::string text;
        for (s32 i = 0; i < _count; ++i)
            text += "[Child" + std::to_string(i) +
                    "]\n{\n NameCLA = \"tst_heavy\"\n Bytes = " + std::to_string(_bytes) + "\n}\n";
        return text;
    };
    std::string squads;
    // 32 carriers, each loading squad.des, which lists 32 heavy sons of 100 KB.
    for (s32 i = 0; i < 32; ++i)
        squads += "[Child" + std::to_string(i) + "]\n{\n NameCLA = \"tst_carrier\"\n NameOSD = \"squad.des\"\n}\n";
    const u32 budget = NOD_Node::MAX_SONS_BYTES;
    const s32 megabyte = 1 << 20;
    // A squad of 32 sons of 100 KB each: 3.2 MB a squad.
    m_dir.Write("vfx/squad.des", heavy(32, 100 * 1024));
    const struct
    {
        const char* name;
        std::string ship;
        const char* refused;  // the key and file refused, or null when the ship loads
        u32 largest;          // the largest son's bytes
    } cases[] = {
        {"32 sons of 1 MB", heavy(32, megabyte), nullptr, (u32)megabyte},
        // 31 of them fit, the 32nd passes the budget.
        {"the last son past the budget", heavy(32, 2130000),
         "section \"Child31\" in file \"vfx\\ship.des\" brings the sons placed from file \"vfx\\ship.des\" to ",
         2130000u},
        {"sons of 3 MB past the budget", heavy(32, 3 * megabyte),
         "section \"Child21\" in file \"vfx\\ship.des\" brings the sons placed from file \"vfx\\ship.des\" to ",
         3u * megabyte},
        // 32 squads would be a thousand sons and 100 MB: refused in the 21st squad's list.
        {"squads of sons past the budget", squads,
         "section \"Child13\" in file \"vfx\\squad.des\" brings the sons placed from file \"vfx\\ship.des\" to ",
         100 * 1024},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The peak is reset, so the check below sees only what this load held at most.
        const u32 before = MEM_GetBytesInUse();
        MEM_ResetPeakBytesInUse();
        if (test.refused == nullptr) {
            TST_Node* ship = LoadShip(test.ship);
            EXPECT_EQ(32, ship->GetNumOfSons());
            for (s32 i = 0; i < ship->GetNumOfSons(); ++i)
                EXPECT_TRUE(ship->GetSon(i)->IsKindOf(TST_Heavy::GetStaticClassDefinition())) << i;
            delete NOD_Node::GetRoot();
            continue;
        }
        bool thrown = false;
        try {
            LoadShip(test.ship);
        } catch (const OS_FatalError& _error) {
            thrown = true;
            EXPECT_STREQ("NOD_Node::LoadSons()", _error.Caption());
            const std::string message = _error.Message();
            // The message must start with the refused text. The number after it is the bytes
            // counted: above the budget, and at most the budget plus the largest son plus 64 KiB.
            // The rest of the text must follow exactly.
            ASSERT_EQ(0u, message.rfind(test.refused, 0)) << message;
            const std::string rest = message.substr(strlen(test.refused));
            const u64 taken = std::stoull(rest);
            EXPECT_GT(taken, budget);
            EXPECT_LE(taken, budget + test.largest + 64 * 1024);
            EXPECT_EQ(" bytes, more than the " + std::to_string(budget) + " allowed",
                      rest.substr(std::to_string(taken).size()));
        }
        EXPECT_TRUE(thrown);
        // Nothing beyond the budget and the one son that passed it was ever held.
        EXPECT_LE(MEM_GetPeakBytesInUse() - before, budget + test.largest + 256 * 1024);
        delete NOD_Node::GetRoot();
    }
    TST_Heavy::UnregisterClassDefinition();
    TST_Carrier::UnregisterClassDefinition();
}

TEST_F(LoadSonsTest, FailuresStopWithTheirTexts)
{
    const char* const notFound = "NOD_Node::ParseIniFile() : file not found or syntax error in des file";
    struct Case
    {
        const char* text;
        const char* caption;
        const char* message;
    };
    // The cases are: a missing NameCLA, an unknown class, a registered class that is not a node
    // (reported as unknown, with an empty node name), a 16-character name, a missing NameOSD file,
    // and a section cut off mid-file, which is reported against ship.des itself.
    const Case cases[] = {
        {"[Child0] { NameSON = \"x\" }", "DES FILE ERROR",
         "(NOD_Node::LoadSons()): Get \"NameCLA\" in file \"vfx\\ship.des\" failed"},
        {"[Child0]\n{\n NameCLA = \"nod_nothing\"\n NameSON = \"x\"\n}\n", "NOD_Node::LoadSons()",
         "unknown class \"nod_nothing\" in des file \"vfx\\ship.des\" for node \"x\""},
        {"[Child0] { NameCLA = \"SIM_Name\" }", "NOD_Node::LoadSons()",
         "unknown class \"SIM_Name\" in des file \"vfx\\ship.des\" for node \"\""},
        {"[Child0]\n{\n NameCLA = \"nod_node\"\n NameSON = \"abcdefghijklmnop\"\n}\n",
         "SIM_Name::oparator=() : name too long", "abcdefghijklmnop"},
        {"[Child0]\n{\n NameCLA = \"nod_node\"\n NameOSD = \"nolamp.des\"\n}\n", notFound, "vfx\\nolamp.des"},
        {"[Child0] { NameCLA = \"nod_node\" ", notFound, "vfx\\ship.des"},
    };
    for (const Case& test : cases) {
        EXPECT_FATAL(LoadShip(test.text), test.caption, test.message);
        // Each load makes a new root, so the previous one is deleted after every case.
        delete NOD_Node::GetRoot();
    }

    NOD_Node* node = Make("n");
    EXPECT_FATAL(node->ParseIniFile_File("missing.des"), notFound, "vfx\\missing.des");
    // A name longer than the path buffer is cut in the report, never written past the buffer.
    const std::string longName(300, 'a');
    // "vfx\" plus 251 characters of the 300-character name: the report holds 255 characters.
    EXPECT_FATAL(node->ParseIniFile_File(longName.c_str()), notFound, ("vfx\\" + longName.substr(0, 251)).c_str());
    DES_Section none;
    // An empty context section cuts the name in the report the same way.
    EXPECT_FATAL(node->ParseIniFile_CtxFile(none, longName.c_str()), notFound,
                 ("vfx\\" + longName.substr(0, 251)).c_str());
    delete node;
}
}  // namespace
