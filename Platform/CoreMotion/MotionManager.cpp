#include "Platform/CoreMotion/MotionManager.h"

namespace MotionManagerDetail
{
const size_t kMaxWaitingSamples = 1000;
} // namespace MotionManagerDetail

MotionManager& MotionManager::Shared()
{
    // Never destroyed: a reporting thread may still report while the process ends.
    static MotionManager* s_Manager = new MotionManager();
    return *s_Manager;
}

void MotionManager::SetAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (seconds > 0.0)
        m_AccelerometerInterval = seconds;
}

double MotionManager::GetAccelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelerometerInterval;
}

void MotionManager::StartAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Accelerometer = true;
}

void MotionManager::StopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Accelerometer = false;
    m_Samples.clear();
}

bool MotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Accelerometer;
}

std::vector<AccelerometerSample> MotionManager::TakeAccelerometerSamples()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<AccelerometerSample> samples;
    samples.swap(m_Samples);
    return samples;
}

void MotionManager::StartGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Gyro = true;
}

void MotionManager::StopGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Gyro = false;
}

bool MotionManager::IsGyroActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Gyro;
}

MotionVector MotionManager::GetGyroRotationRate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroRate;
}

void MotionManager::StartDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotion = true;
}

void MotionManager::StopDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotion = false;
}

bool MotionManager::IsDeviceMotionActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotion;
}

DeviceMotionReading MotionManager::GetDeviceMotion() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotionReading;
}

void MotionManager::ReportAccelerometerSample(const AccelerometerSample& sample)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Accelerometer)
        return;
    // Nobody takes them: the oldest go, so that a source left running holds bounded memory.
    if (m_Samples.size() >= MotionManagerDetail::kMaxWaitingSamples)
        m_Samples.erase(m_Samples.begin());
    m_Samples.push_back(sample);
}

void MotionManager::ReportGyroRotationRate(const MotionVector& rate)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Gyro)
        m_GyroRate = rate;
}

void MotionManager::ReportDeviceMotion(const DeviceMotionReading& reading)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_DeviceMotion)
        m_DeviceMotionReading = reading;
}

void MotionManager::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerInterval = 0.01;
    m_Accelerometer = false;
    m_Gyro = false;
    m_DeviceMotion = false;
    m_Samples.clear();
    m_GyroRate = MotionVector();
    m_DeviceMotionReading = DeviceMotionReading();
}
