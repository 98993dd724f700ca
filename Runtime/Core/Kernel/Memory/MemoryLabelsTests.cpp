/*
 * Checks the names that GetMemoryLabelName gives for a sample of built-in labels and for custom
 * ones.
 */
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

#include <gtest/gtest.h>

#include <string>

TEST(MemoryLabels, NamesFollowTheLabelTable)
{
    struct Case
    {
        MemoryLabel label;
        const char* name;
    };
    // The last two rows expect kMemFirstCustomLabel and 633 to share one name.
    const Case cases[] = {
        {kMemTempLabels, "TempLabels"},   {kMemTempAlloc, "TempAlloc"},
        {kMemNewDelete, "NewDelete"},     {kMemBaseObject, "BaseObject"},
        {kMemString, "String"},           {kMemYaml, "Yaml"},
        {kMemCADImporter, "CADImporter"}, {kMemEditorMetric, "EditorMetric"},
        {kMemFirstCustomLabel, "Custom"}, {633, "Custom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.name), GetMemoryLabelName(c.label)) << "label " << c.label;
}
