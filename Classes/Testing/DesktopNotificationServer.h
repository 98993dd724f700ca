/*
 * Stands in for the desktop's notification service on a thread with its own GLib main context. The
 * constructor starts the thread, which connects, exports the object and claims the service's name,
 * and waits for the outcome. From then on the loop hands calls to OnMethodCall on that thread,
 * which records them under m_Mutex, while the test's thread polls the record. The destructor stops
 * the loop and joins the thread before it takes the connection down.
 */
#pragma once
// Test support: the desktop's notification service on the session bus, as a small server of the
// test's own (GDBus on a thread of its own) that records each notification it is asked to show
// as "<summary>|<body>". It runs only when the process has a session bus (a test run under
// dbus-run-session); otherwise IsRunning is false and tests check the run without one. A server
// made with kNeverAnswers records each notification and never answers it (a hung service); it
// answers them with an error when it goes.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DesktopNotificationServer
{
public:
    enum Answers
    {
        kAnswers,
        kNeverAnswers,
    };

    explicit DesktopNotificationServer(Answers answers = kAnswers) : m_Answers(answers)
    {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Leaves m_Loop null, which the destructor takes as nothing to undo.
        if (address == nullptr || *address == '\0')
            return;
        m_Context = g_main_context_new();
        m_Loop = g_main_loop_new(m_Context, FALSE);
        std::mutex started;
        std::unique_lock<std::mutex> lock(started);
        bool ready = false;
        std::condition_variable readyChanged;
        m_Thread = std::thread([this, address, &started, &ready, &readyChanged] {
            // Comes before Register because GDBus delivers an object's calls to the context that
            // is the thread's default at registration. Without it they would go to the global
            // default context, which this thread does not run.
            g_main_context_push_thread_default(m_Context);
            Register(address);
            {
                std::lock_guard<std::mutex> done(started);
                ready = true;
            }
            readyChanged.notify_one();
            // Without the name there is nothing to serve: the thread ends at once, and the
            // destructor's join finds it finished.
            if (m_Owned)
                g_main_loop_run(m_Loop);
            g_main_context_pop_thread_default(m_Context);
        });
        // The lock is held from before the thread starts until this wait releases it, so ready
        // cannot change unnoticed; the predicate covers spurious wake-ups. After it, m_Owned is
        // final and IsRunning needs no lock.
        readyChanged.wait(lock, [&] { return ready; });
    }

    ~DesktopNotificationServer()
    {
        if (m_Loop == nullptr)
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Answering consumes each invocation, so the list is only cleared afterwards, with no
            // unref. It has to happen while the connection is still open, or the callers would get
            // no answer.
            for (GDBusMethodInvocation* invocation : m_Unanswered)
                g_dbus_method_invocation_return_error_literal(invocation, G_IO_ERROR, G_IO_ERROR_CLOSED,
                                                              "The notification service went away");
            m_Unanswered.clear();
        }
        g_main_loop_quit(m_Loop);
        // After the join no OnMethodCall can be running, so the object and connection can go.
        m_Thread.join();
        if (m_Connection != nullptr)
        {
            if (m_Object != 0)
                g_dbus_connection_unregister_object(m_Connection, m_Object);
            g_dbus_connection_close_sync(m_Connection, nullptr, nullptr);
            g_object_unref(m_Connection);
        }
        g_main_loop_unref(m_Loop);
        g_main_context_unref(m_Context);
    }

    bool IsRunning() const { return m_Owned; }

    // Waits (at most ten seconds) until count notifications were shown; answers them.
    std::vector<std::string> WaitForNotifications(size_t count)
    {
        // When the time runs out it returns what has arrived, possibly fewer than count, so the
        // caller must check the size. The result is a copy made under the lock; a count of 0
        // returns at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_Shown.size() >= count || std::chrono::steady_clock::now() >= end)
                    return m_Shown;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    // GDBus checks incoming calls against this description before OnMethodCall sees them, so the
    // arguments of Notify, counted from 0, surely have strings at 3 (the summary) and 4 (the
    // body).
    static constexpr const char* kInterface =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
        "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
        "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "</interface></node>";

    // Each failure returns early with m_Owned still false. The object is exported before the name
    // is requested, so a client that finds the name also finds the object.
    void Register(const char* address)
    {
        // A private connection rather than the process's shared one, so the destructor can close
        // it without cutting off other users of the bus.
        m_Connection =
            g_dbus_connection_new_for_address_sync(address,
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, nullptr);
        if (m_Connection == nullptr)
            return;
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        static const GDBusInterfaceVTable kVTable = {&DesktopNotificationServer::OnMethodCall, nullptr, nullptr, {}};
        m_Object = g_dbus_connection_register_object(m_Connection, "/org/freedesktop/Notifications",
                                                     node->interfaces[0], &kVTable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* reply = g_dbus_connection_call_sync(
            m_Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply == nullptr)
            return;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        // If another service holds the name, the no-queue flag makes the bus answer 3 (exists)
        // instead of queueing, and this server counts as not running.
        m_Owned = result == 1; // the primary owner
    }

    // Runs on the server's thread, with the object passed as user data. Each invocation must be
    // answered exactly once, here or in the destructor.
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* server = static_cast<DesktopNotificationServer*>(self);
        const std::string name = method;
        if (name == "Notify")
        {
            const gchar* summary = nullptr;
            const gchar* body = nullptr;
            // The "&s" format borrows the text from parameters, so it is copied into m_Shown
            // before the call returns.
            g_variant_get_child(parameters, 3, "&s", &summary);
            g_variant_get_child(parameters, 4, "&s", &body);
            guint32 id = 0;
            {
                std::lock_guard<std::mutex> lock(server->m_Mutex);
                server->m_Shown.push_back(std::string(summary) + "|" + body);
                // Taken after the push, so ids start at 1 and 0 is never given out.
                id = guint32(server->m_Shown.size());
                if (server->m_Answers == kNeverAnswers)
                {
                    // Keeps the invocation for the destructor; until then the caller waits for its
                    // reply or its own timeout.
                    server->m_Unanswered.push_back(invocation);
                    return;
                }
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        }
        else if (name == "GetCapabilities")
        {
            g_dbus_method_invocation_return_value(invocation, g_variant_new_parsed("(@as ['body'],)"));
        }
        else if (name == "GetServerInformation")
        {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "orvex", "1", "1.2"));
        }
        else
        {
            // CloseNotification has no result: null sends an empty reply, which still frees the
            // caller from waiting.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    Answers m_Answers;
    // Shared by the server's thread and the destructor, hence used under m_Mutex like m_Shown.
    std::vector<GDBusMethodInvocation*> m_Unanswered;
    GMainContext* m_Context = nullptr;
    GMainLoop* m_Loop = nullptr;
    GDBusConnection* m_Connection = nullptr;
    guint m_Object = 0;
    bool m_Owned = false;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<std::string> m_Shown;
};
