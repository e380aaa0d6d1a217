<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>EULA</name>
    <message>
        <source>If you accept the terms of the agreement, click the OK Button bellow. You must accept the agreement to continue.</source>
        <translation>如果你接受协议中的条款，请单击下方OK键。必须接受协议才能使用Vexa Benchmark。</translation>
    </message>
    <message>
        <source>License Agreement</source>
        <translation>许可协议</translation>
    </message>
    <message>
        <source>Please review the license terms before using Vexa Benchmark Tool</source>
        <translation>在使用Vexa Benchmark之前，请仔细阅读下列信息</translation>
    </message>
    <message>
        <source>Vexa Render</source>
        <translation>Vexa Render</translation>
    </message>
</context>
<context>
    <name>JsonFlag</name>
    <message>
        <source>--json is ignored: it prints the result of a headless run only (--silence).</source>
        <translation>已忽略 --json：它只输出无界面测试（--silence）的结果。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>VexaBenchmark is already running</source>
        <translation>VexaBenchmark正在运行中</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Your acceptance of the terms could not be remembered: the registry store %1 cannot be written. The terms will be shown again at the next start.</source>
        <translation>无法记住您对条款的同意：注册表存储 %1 无法写入。下次启动时将再次显示条款。</translation>
    </message>
    <message>
        <source>VexaBenchmark cannot make sure that it runs only once: %1</source>
        <translation>VexaBenchmark无法确保只运行一个实例：%1</translation>
    </message>
</context>
<context>
    <name>RenderTest</name>
    <message>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source> is supported&#x9;⚠</source>
        <translation>版本的Vexa渲染器&#x9;⚠</translation>
    </message>
    <message>
        <source> or above.	⚠</source>
        <translation>或以上版本	⚠</translation>
    </message>
    <message>
        <source>Do not interrupt the rendering process</source>
        <translation>请勿随意中断渲染进程</translation>
    </message>
    <message>
        <source>GB. Please close some software first.	⚠</source>
        <translation>GB，请先关闭部分软件。	⚠</translation>
    </message>
    <message>
        <source>GPU Check...</source>
        <translation>GPU检测...</translation>
    </message>
    <message>
        <source>Hardware Test</source>
        <translation>硬件测试</translation>
    </message>
    <message>
        <source>Is Vexa Render running...</source>
        <translation>Vexa渲染器是否正在运行...</translation>
    </message>
    <message>
        <source>Only Vexa Render version </source>
        <translation>仅支持</translation>
    </message>
    <message>
        <source>Program error, the current process has been interrupted, please try again.	⚠</source>
        <translation>程序出错，当前流程已中断，请重新测试。	⚠</translation>
    </message>
    <message>
        <source>RAM Check...</source>
        <translation>系统内存检测...</translation>
    </message>
    <message>
        <source>Render Failed</source>
        <translation>渲染失败</translation>
    </message>
    <message>
        <source>Render Finished</source>
        <translation>渲染结束</translation>
    </message>
    <message>
        <source>Rendering result uploaded successfully</source>
        <translation>渲染结果上传成功</translation>
    </message>
    <message>
        <source>Start Testing</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>Submission Failed</source>
        <translation>提交失败</translation>
    </message>
    <message>
        <source>Test Again</source>
        <translation>重新测试</translation>
    </message>
    <message>
        <source>Test failed</source>
        <translation>测试失败</translation>
    </message>
    <message>
        <source>Testing</source>
        <translation>正在测试</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>测试中...</translation>
    </message>
    <message>
        <source>The file of test project is modified. Please download it again.	⚠</source>
        <translation>测试项目被修改，请重新下载。	⚠</translation>
    </message>
    <message>
        <source>The file of test project.7z is missing. Please download it again.	⚠</source>
        <translation>测试项目.7z文件丢失，请重新下载。	⚠</translation>
    </message>
    <message>
        <source>The network is unstable. Please check the network settings</source>
        <translation>网络状态不稳定，请检查网络设置</translation>
    </message>
    <message>
        <source>The remaining RAM is less than </source>
        <translation>剩余内存不足</translation>
    </message>
    <message>
        <source>The remaining disk meory is less than 550MB. Please release some space first.	⚠</source>
        <translation>剩余磁盘空间不足550MB，请在任意盘释放足够空间。	⚠</translation>
    </message>
    <message>
        <source>The temporary folder cannot be used safely. Please check its owner and permissions.	⚠</source>
        <translation>临时文件夹无法安全使用，请检查其所有者和权限。	⚠</translation>
    </message>
    <message>
        <source>The remaining video memory is less than</source>
        <translation>剩余显存不足。</translation>
    </message>
    <message>
        <source>The test is carried out by opening a preset project and rendering an image, which will generate results within 10-20 minites</source>
        <translation>我们将通过打开预设项目并渲染图片进行检测，计时后评分，预计时间10~20分钟</translation>
    </message>
    <message>
        <source>The test project file is corrupted. Please download it again.	⚠</source>
        <translation>测试项目文件破损，请重新下载。	⚠</translation>
    </message>
    <message>
        <source>The unzip 7z.exe file is missing. Please download it again.	⚠</source>
        <translation>解压程序7z.exe 文件丢失，请重新下载。	⚠</translation>
    </message>
    <message>
        <source>Unzip Failed</source>
        <translation>解压失败</translation>
    </message>
    <message>
        <source>Unzipping...</source>
        <translation>解压中...</translation>
    </message>
    <message>
        <source>Upgrade Vexa Render to version </source>
        <translation>升级Vexa渲染器至</translation>
    </message>
    <message>
        <source>Vexa Render Version Check...</source>
        <translation>Vexa渲染器版本检测...</translation>
    </message>
    <message>
        <source>Vexa Render is not installed yet. Please install it first.	⚠</source>
        <translation>暂未安装Vexa渲染器，请先安装	⚠</translation>
    </message>
    <message>
        <source>Vexa Render is running. Please exit first.	⚠</source>
        <translation>Vexa渲染器正在运行中，请先关闭。	⚠</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>已用时 %1</translation>
    </message>
    <message>
        <source>Rendering… %1</source>
        <translation>渲染中… %1</translation>
    </message>
    <message>
        <source>other programs used %1 of %2 processors on average (peak %3)</source>
        <translation>其他程序平均占用 %2 个处理器中的 %1 个（峰值 %3）</translation>
    </message>
    <message>
        <source>other programs used %1 processors on average (peak %2)</source>
        <translation>其他程序平均占用 %1 个处理器（峰值 %2）</translation>
    </message>
    <message>
        <source>other programs&apos; use of the processors unknown</source>
        <translation>其他程序的处理器占用未知</translation>
    </message>
    <message>
        <source>processor clock %1 % of its maximum</source>
        <translation>处理器频率为最高频率的 %1 %</translation>
    </message>
    <message>
        <source>processor clock unknown</source>
        <translation>处理器频率未知</translation>
    </message>
    <message>
        <source>throttling unknown</source>
        <translation>降频情况未知</translation>
    </message>
    <message>
        <source>no throttling</source>
        <translation>无降频</translation>
    </message>
    <message>
        <source>throttled %1 times</source>
        <translation>降频 %1 次</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>on mains power</source>
        <translation>使用外接电源</translation>
    </message>
    <message>
        <source>on battery</source>
        <translation>使用电池供电</translation>
    </message>
    <message>
        <source>power source unknown</source>
        <translation>电源未知</translation>
    </message>
    <message>
        <source>the benchmark itself used %1 % of a processor</source>
        <translation>测试程序自身占用一个处理器的 %1 %</translation>
    </message>
    <message>
        <source>the benchmark&apos;s own use of the processors unknown</source>
        <translation>测试程序自身的处理器占用未知</translation>
    </message>
    <message>
        <source>Run conditions: %1.</source>
        <translation>运行条件：%1。</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>other programs used %1 of %2 processors</source>
        <translation>其他程序占用了 %2 个处理器中的 %1 个</translation>
    </message>
    <message>
        <source>the processor clock stayed below 90 % of its maximum for %1 % of the render</source>
        <translation>处理器频率在 %1 % 的渲染时间内低于最高频率的 90 %</translation>
    </message>
    <message>
        <source>the processors were throttled %1 times</source>
        <translation>处理器降频 %1 次</translation>
    </message>
    <message>
        <source>the machine ran on battery</source>
        <translation>本机使用电池供电</translation>
    </message>
    <message>
        <source>The result may be lower than this machine can reach: %1.</source>
        <translation>测试结果可能低于本机应有的水平：%1。</translation>
    </message>
    <message>
        <source>The run could not be added to the history %1: %2</source>
        <translation>本次测试未能记入历史记录%1：%2</translation>
    </message>
    <message>
        <source>Elapsed %1, about %2 left</source>
        <translation>已用时 %1，预计还剩约 %2</translation>
    </message>
    <message>
        <source>Rendering… %1, about %2 left</source>
        <translation>渲染中… %1，预计还剩约 %2</translation>
    </message>
    <message>
        <source>Elapsed %1, longer than last time</source>
        <translation>已用时 %1，比上次更久</translation>
    </message>
    <message>
        <source>Rendering… %1, longer than last time</source>
        <translation>渲染中… %1，比上次更久</translation>
    </message>
    <message>
        <source>Checking the scene… %1</source>
        <translation>正在校验测试项目… %1</translation>
    </message>
    <message>
        <source>Unpacking the scene… %1</source>
        <translation>正在解压测试项目… %1</translation>
    </message>
</context>
<context>
    <name>RunFlags</name>
    <message>
        <source>The history %1 could not be read: %2</source>
        <translation>无法读取历史记录%1：%2</translation>
    </message>
    <message>
        <source>--runs is ignored: it repeats the render of a headless run only (--silence).</source>
        <translation>已忽略 --runs：它只重复无界面测试（--silence）的渲染。</translation>
    </message>
    <message>
        <source>--outputPath is ignored: it names the folder of a headless run&apos;s result file (--silence).</source>
        <translation>已忽略 --outputPath：它只指定无界面测试（--silence）结果文件的文件夹。</translation>
    </message>
</context>
<context>
    <name>Refusal</name>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>运行“%1 --help”查看用法。</translation>
    </message>
</context>
<context>
    <name>RunHistory</name>
    <message>
        <source>The history is empty: no run has been added to %1 yet.</source>
        <translation>历史记录为空：%1中还没有任何测试记录。</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Renderer</source>
        <translation>渲染器</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>Total time</source>
        <translation>总时长</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>变化</translation>
    </message>
    <message>
        <source>Change: the total time against the previous run of the same quality on the same machine; below 0 is faster.</source>
        <translation>变化：与同一台机器上同一质量的上一次测试相比的总时长变化，小于0表示更快。</translation>
    </message>
    <message>
        <source>*: something else took the machine&apos;s time during the render.</source>
        <translation>*：渲染期间有其他程序占用了机器的时间。</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1: median %2, lowest %3, highest %4, spread %5</source>
        <translation>%1：中位数 %2，最低 %3，最高 %4，离散度 %5</translation>
    </message>
    <message>
        <source>Summary of %1 renders:</source>
        <translation>%1次渲染的汇总：</translation>
    </message>
    <message>
        <source>Summary of %1 of %2 renders: render %3 did not complete.</source>
        <translation>%2次渲染中%1次的汇总：第%3次渲染未完成。</translation>
    </message>
    <message>
        <source>The renders disagree: their averageFPS spreads by %1, more than %2. More renders or a quieter machine would help.</source>
        <translation>各次渲染结果不一致：averageFPS 的离散度为%1，超过%2。增加渲染次数或让机器保持空闲会有帮助。</translation>
    </message>
    <message>
        <source>The summary has been saved to %1</source>
        <translation>汇总已保存到%1</translation>
    </message>
    <message>
        <source>The summary could not be saved to %1</source>
        <translation>汇总未能保存到%1</translation>
    </message>
</context>
<context>
    <name>displayResults</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>*Information you provide will be kept confidential and
will be used only for statistical purposes</source>
        <translation>*此次测试不会泄露任何个人信息</translation>
    </message>
    <message>
        <source>1080p Video</source>
        <translation>视频1080p</translation>
    </message>
    <message>
        <source>2K Image</source>
        <translation>图片2K</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>处理器</translation>
    </message>
    <message>
        <source>Congratulations! The test results are as follows</source>
        <translation>恭喜！测试结果如下</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>驱动版本</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>VexaBenchmark Results</source>
        <translation>VexaBenchmark 测试结果</translation>
    </message>
    <message>
        <source>Graphics Card</source>
        <translation>显卡</translation>
    </message>
    <message>
        <source>Submit Again</source>
        <translation>重新上传</translation>
    </message>
    <message>
        <source>Thank you! Your submission has been received</source>
        <translation>提交成功，感谢参与</translation>
    </message>
    <message>
        <source>The network is unstable. Please check the network settings</source>
        <translation>网络状态不稳定，请检查网络设置</translation>
    </message>
    <message>
        <source>Time for Each Item</source>
        <translation>分别耗时</translation>
    </message>
    <message>
        <source>Total Time</source>
        <translation>共耗时</translation>
    </message>
    <message>
        <source>View Details</source>
        <translation>查看详情</translation>
    </message>
</context>
</TS>
